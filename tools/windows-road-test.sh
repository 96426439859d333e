#!/usr/bin/env bash
# The Windows program from its ZIP as a user meets it, under Wine on a virtual screen: unpacked
# into a folder with a Chinese name, started, a photo opened by a path typed into the open
# dialog (from a Chinese folder), framed, cropped and saved; every step checked on screenshots
# and the saved file checked byte by byte. Run by tools/package-windows.sh.
#
#   bash tools/windows-road-test.sh build/windows-cross/corvantis-VERSION-win64.zip
set -euo pipefail
cd "$(dirname "$0")/.."
zip=$(realpath "$1")
cache=${CORVANTIS_WINDOWS_CACHE:-/var/cache/corvantis/windows}
export WINEPREFIX=$cache/wine WINEDEBUG=-all
shots=build/windows-cross/road
rm -rf "$shots" && mkdir -p "$shots"
display=${CORVANTIS_DISPLAY:-:97}  # another virtual screen where several builds run at once
Xvfb $display -screen 0 1280x800x24 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
cleanup() {
  pkill -f 'corvantis.exe' 2>/dev/null || true
  kill $xvfb 2>/dev/null || true
}
trap cleanup EXIT
sleep 1

fail() { echo "road test: $*" >&2; exit 1; }
shot() { import -window root "$shots/$1.png"; }
# The colour of a pixel of a screenshot, as r,g,b.
pixel() {
  convert "$shots/$1.png" -format '%[fx:int(255*p{'"$2"','"$3"'}.r)],%[fx:int(255*p{'"$2"','"$3"'}.g)],%[fx:int(255*p{'"$2"','"$3"'}.b)]' info:
}
# True when r,g,b is within 40 of the expected colour in every channel.
near() {
  local IFS=,
  read -r r g b <<<"$1"
  read -r er eg eb <<<"$2"
  (( ${r#-} - er < 40 && er - r < 40 && g - eg < 40 && eg - g < 40 && b - eb < 40 && eb - b < 40 ))
}

root="$WINEPREFIX/drive_c/测试"
rm -rf "$root" && mkdir -p "$root/程序" "$root/照片"
unzip -q "$zip" -d "$root/程序"
program=$(dirname "$(find "$root/程序" -name corvantis.exe | head -1)")
cp tests/fixtures/hopper-blue.jpg "$root/照片/"

(cd "$program" && wine corvantis.exe >/dev/null 2>&1 &)
window=$(timeout 60 xdotool search --sync --name '^Corvantis$' | head -1) || fail "no window"
sleep 3
eval "$(xdotool getwindowgeometry --shell "$window")"
[[ $WIDTH == 831 && $HEIGHT == 518 ]] || fail "window is ${WIDTH}x$HEIGHT, not 831x518"
shot 1-started
# The banner's green, the open button's blue, the preview's yellow placeholder.
near "$(pixel 1-started $((X + 376)) $((Y + 39)))" "52,134,62" || fail "no banner"
near "$(pixel 1-started $((X + 26)) $((Y + 104)))" "42,112,209" || fail "no open button"
near "$(pixel 1-started $((X + 1 + 252 + 351 + 20)) $((Y + 1 + 74 + 46 + 20)))" "255,255,128" ||
  fail "no placeholder"

# Open: the dialog takes a typed path into the Chinese folder.
xdotool mousemove $((X + 60)) $((Y + 98)) click 1
sleep 3
shot 2-open-dialog
xdotool type --delay 30 'C:\测试\照片\hopper-blue.jpg'
xdotool key Return
sleep 4
shot 3-opened
viewport_x=$((X + 1 + 5 + 5)) viewport_y=$((Y + 1 + 74 + 105))
near "$(pixel 3-opened $((viewport_x + 30)) $((viewport_y + 30)))" "20,90,200" ||
  fail "the photo is not shown"

# Frame it (double-click the photo), crop, save.
xdotool mousemove $((viewport_x + 120)) $((viewport_y + 150)) click --repeat 2 --delay 80 1
sleep 2
shot 4-framed
xdotool mousemove $((X + 1 + 252 + 112 + 40)) $((Y + 1 + 74 + 148 + 16)) click 1
sleep 2
shot 5-cropped
near "$(pixel 5-cropped $((X + 1 + 252 + 351 + 10)) $((Y + 1 + 74 + 46 + 10)))" "20,90,200" ||
  fail "no preview"
xdotool mousemove $((X + 1 + 252 + 320 + 60)) $((Y + 1 + 74 + 349 + 16)) click 1
sleep 3
shot 6-save-dialog
# The name proposed is the opened photo's, in its folder: taken as it is.
xdotool key Return
sleep 3
shot 7-saved
xdotool key Return
sleep 1

saved="$root/照片/hopper-blue_报名照.jpg"
[[ -f $saved ]] || fail "nothing saved"
python3 - "$saved" <<'EOF'
import sys
data = open(sys.argv[1], 'rb').read()
code, jpeg = data[-9:], data[:-9]
assert code.isdigit(), "no nine-digit code"
assert jpeg[:2] == b'\xff\xd8' and jpeg[-2:] == b'\xff\xd9', "not a JPEG stream"
assert b'\xff\xc0' in jpeg and b'\xff\xc2' not in jpeg, "not baseline"
assert len(jpeg) <= 30720, "larger than 30720 bytes"
sof = jpeg.index(b'\xff\xc0')
height, width = int.from_bytes(jpeg[sof + 5:sof + 7], 'big'), int.from_bytes(jpeg[sof + 7:sof + 9], 'big')
assert (width, height) == (200, 280), (width, height)
print(f"road test: saved {len(jpeg)} + 9 bytes, 200 x 280 baseline, code {code.decode()}")
EOF
echo "road test: passed; screenshots in $shots"
