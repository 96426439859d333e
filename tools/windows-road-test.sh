#!/usr/bin/env bash
# The Windows program as a user meets it, under Wine on a virtual screen, every step checked on
# screenshots and the saved file checked byte by byte. Run by tools/package-windows.sh.
#
#   bash tools/windows-road-test.sh zip build/windows-cross/corvantis-VERSION-win64.zip
#       unpacked into a folder with a Chinese name and started from there (the Wine prefix of
#       the packaging script's tests)
#   bash tools/windows-road-test.sh installer build/windows-cross/corvantis-VERSION-setup.exe [--chinese]
#       installed silently into a new Wine prefix of its own, started from its Start-menu entry,
#       then uninstalled silently: nothing of the program may be left. --chinese makes that
#       prefix a Simplified Chinese Windows (LANG=zh_CN.UTF-8 and the prefix's locale), and
#       also tries a save that the system refuses, to show its Chinese message.
#
# Then, either way: a photo opened by a path typed into the open dialog (from a Chinese folder),
# framed, cropped and saved; then one before a grey wall, put on red and back on blue (换背景's
# colour squares and Ctrl+B), framed, cropped and saved on blue. CORVANTIS_ROAD_DISPLAY picks the virtual screen (default :97).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:?zip or installer}
package=$(realpath "${2:?the ZIP or the installer}")
chinese=
[[ ${3:-} == --chinese ]] && chinese=1
# Wine's prefixes of this build folder (the packaging script's).
wines=${CORVANTIS_WINE_PREFIXES:-$(pwd)/build/windows-cross/wine}
display=${CORVANTIS_ROAD_DISPLAY:-:97}
# No menu entries or desktop files on the Linux side, no Mono or Gecko to install.
export WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
name=$mode${chinese:+-chinese}
shots=build/windows-cross/road/$name
rm -rf "$shots" && mkdir -p "$shots"
fail() { echo "road test ($name): $*" >&2; exit 1; }
say() { echo "road test ($name): $*"; }

if [[ $mode == zip ]]; then
  export WINEPREFIX=$wines/tests
else
  # A new prefix, the script's own, for every run: the installer meets a fresh Windows.
  export WINEPREFIX=$wines/road-$name
  rm -rf "$WINEPREFIX" && mkdir -p "$(dirname "$WINEPREFIX")"
  if [[ -n $chinese ]]; then
    if ! locale -a | grep -qix 'zh_CN.utf8'; then
      [[ $(id -u) -eq 0 ]] || fail "the zh_CN.UTF-8 locale is missing (localedef as root)"
      localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
    fi
    # This shell may not see a locale made just now (the programs it starts do): no warning.
    export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 2>/dev/null
  fi
  DISPLAY= wineboot --init >/dev/null 2>&1 || true
  wineserver -w
  # Wine links the user's Desktop, Documents and picture folders to the Linux home folder:
  # here they are folders of the prefix, so that nothing lands outside it.
  for link in "$WINEPREFIX"/drive_c/users/*/{Desktop,Documents,Downloads,Music,Pictures,Videos}; do
    if [[ -L $link ]]; then rm "$link" && mkdir "$link"; fi
  done
  if [[ -n $chinese ]]; then
    # The CJK font Debian has, for the names Windows gives its Chinese dialog fonts.
    cat >"$shots/fonts.reg" <<'EOF'
REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"SimSun"="WenQuanYi Zen Hei"
"NSimSun"="WenQuanYi Zen Hei"
"宋体"="WenQuanYi Zen Hei"
"新宋体"="WenQuanYi Zen Hei"
"Microsoft YaHei"="WenQuanYi Zen Hei"
"微软雅黑"="WenQuanYi Zen Hei"
"MS Shell Dlg"="WenQuanYi Zen Hei"
"MS Shell Dlg 2"="WenQuanYi Zen Hei"
"Tahoma"="WenQuanYi Zen Hei"
EOF
    wine regedit "$(winepath -w "$shots/fonts.reg")" >/dev/null 2>&1
    wineserver -w
  fi
fi

[[ ! -e /tmp/.X11-unix/X${display#:} ]] || fail "the display $display is in use (CORVANTIS_ROAD_DISPLAY)"
Xvfb "$display" -screen 0 1280x800x24 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
cleanup() {
  wineserver -k 2>/dev/null || true  # this prefix's processes, and only those
  kill $xvfb 2>/dev/null || true
}
trap cleanup EXIT
sleep 1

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
# A folder of Windows's, as a Linux path: winfolder %LOCALAPPDATA%
winfolder() { winepath -u "$(wine cmd /c echo "$1" 2>/dev/null | tr -d '\r')" 2>/dev/null; }
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvantis'
# A value of the program's entry in the list of installed programs (as exported: UTF-16, so the
# Chinese survives whatever the console's code page); fails when there is no entry.
entry() { value "$uninstall_key" "\"$1\""; }
# A value of a registry key, named as the export writes it ("name", or @ for the key's own);
# fails when there is no such key or value.
value() {
  rm -f "$shots/value.reg"
  wine reg export "$1" "$(winepath -w "$shots/value.reg")" /y >/dev/null 2>&1 || return 1
  iconv -f UTF-16LE -t UTF-8 "$shots/value.reg" | tr -d '\r' |
    KEY="[$(sed 's/^HKCU\\/HKEY_CURRENT_USER\\/; s/^HKCR\\/HKEY_CLASSES_ROOT\\/' <<<"$1")]" NAME=$2 \
      awk 'BEGIN {key = toupper(ENVIRON["KEY"]); name = ENVIRON["NAME"]}
           index($0, "[") == 1 {here = toupper($0) == key; next}
           here && index($0, name "=") == 1 {print substr($0, length(name) + 2); found = 1}
           END {exit !found}' |
    sed 's/^"\(.*\)"$/\1/; s/\\\\/\\/g; s/\\"/"/g'
}
# The user's part of the registry under Software, a line for each key and each value.
registry() {
  rm -f "$shots/user.reg"
  wine reg export 'HKCU\Software' "$(winepath -w "$shots/user.reg")" /y >/dev/null 2>&1
  iconv -f UTF-16LE -t UTF-8 "$shots/user.reg" | tr -d '\r' |
    awk 'index($0, "[") == 1 {key = $0; print key; next} NF {print key " " $0}' | sort
}
shortcut_name=报名照片制作工具.lnk

# The saved file as the registration service takes it: a 200 x 280 baseline JPEG of at most
# 30720 bytes with nine digits behind it; with a colour as r,g,b, also a border of that colour
# (decoded by Debian's djpeg).
check_saved() {
  [[ -f $1 ]] || fail "nothing saved as $(basename "$1")"
  local pixels=$shots/saved.ppm
  head -c -9 "$1" | djpeg -pnm >"$pixels" || fail "$(basename "$1") does not decode"
  python3 - "$1" "$name" "$pixels" "${2:-}" <<'EOF' || fail "$(basename "$1") is not the photo asked for"
import sys
path, name, pixels, border = sys.argv[1:5]
data = open(path, 'rb').read()
code, jpeg = data[-9:], data[:-9]
assert code.isdigit(), "no nine-digit code"
assert jpeg[:2] == b'\xff\xd8' and jpeg[-2:] == b'\xff\xd9', "not a JPEG stream"
assert b'\xff\xc0' in jpeg and b'\xff\xc2' not in jpeg, "not baseline"
assert len(jpeg) <= 30720, "larger than 30720 bytes"
sof = jpeg.index(b'\xff\xc0')
height, width = int.from_bytes(jpeg[sof + 5:sof + 7], 'big'), int.from_bytes(jpeg[sof + 7:sof + 9], 'big')
assert (width, height) == (200, 280), (width, height)
said = ""
if border:
    # A binary PPM as djpeg writes it: P6, width, height, 255, then the pixels.
    ppm = open(pixels, 'rb').read()
    fields = ppm.split(maxsplit=4)
    assert fields[0] == b'P6' and (int(fields[1]), int(fields[2])) == (200, 280), fields[:3]
    rgb = fields[4]
    want = [int(v) for v in border.split(',')]
    # The top corners, the top's middle and the upper sides: the wall, away from the head.
    for x, y in [(4, 4), (100, 4), (195, 4), (4, 60), (195, 60), (4, 100), (195, 100)]:
        got = list(rgb[3 * (y * 200 + x):3 * (y * 200 + x) + 3])
        assert all(abs(g - w) < 40 for g, w in zip(got, want)), f"border at ({x}, {y}) is {got}, not {want}"
    said = f", border {border}"
print(f"road test ({name}): saved {path.rsplit('/', 1)[-1]}: {len(jpeg)} + 9 bytes, 200 x 280 baseline, code {code.decode()}{said}")
EOF
}


root="$WINEPREFIX/drive_c/测试"
rm -rf "$root" && mkdir -p "$root/照片"
cp tests/fixtures/hopper-blue.jpg tests/fixtures/hopper.jpg "$root/照片/"

if [[ $mode == zip ]]; then
  mkdir -p "$root/程序"
  unzip -q "$package" -d "$root/程序"
  program=$(dirname "$(find "$root/程序" -name corvantis.exe | head -1)")
  [[ -f $program/使用说明.txt ]] || fail "no 使用说明.txt beside the program"
  (cd "$program" && wine corvantis.exe >/dev/null 2>&1 &)
else
  # Everything the prefix holds before the installer runs, to compare with after the uninstaller.
  before=$shots/files-before.txt after=$shots/files-after.txt
  (cd "$WINEPREFIX/drive_c" && find . -path ./测试 -prune -o -print | sort) >"$before"
  # Photos open in another program, as on most PCs: the installer must leave that as it is.
  wine reg add 'HKCU\Software\Classes\.jpg' /ve /d Viewer.jpg /f >/dev/null 2>&1
  registry >"$shots/registry-before.txt"
  classes='HKEY_CURRENT_USER\Software\Classes'
  jpg_default=$(value "$classes\.jpg" @)
  started=$SECONDS
  wine "$(winepath -w "$package")" /S >/dev/null 2>&1
  wineserver -w
  say "installed silently in $((SECONDS - started)) s"
  program=$(winfolder '%LOCALAPPDATA%')/Programs/Corvantis
  [[ -f $program/corvantis.exe ]] || fail "not installed in %LOCALAPPDATA%\\Programs\\Corvantis"
  say "installed size: $(du -sk "$program" | cut -f1) KB in $(find "$program" -type f | wc -l) files"
  menu=$(winfolder '%APPDATA%')/Microsoft/Windows/Start\ Menu/Programs
  desktop=$(winfolder '%USERPROFILE%')/Desktop
  [[ -f $menu/$shortcut_name ]] || fail "no Start-menu entry $shortcut_name"
  [[ -f $desktop/$shortcut_name ]] || fail "no desktop shortcut $shortcut_name"
  [[ $(entry DisplayName) == 报名照片制作工具 ]] || fail "not in the list of installed programs"
  # Offered in 打开方式 for .jpg, opening the photo given, and .jpg's default left as it was.
  value "$classes\.jpg\OpenWithProgids" '"Corvantis.jpg"' >/dev/null ||
    fail "not offered for .jpg in 打开方式 (no Corvantis.jpg among its OpenWithProgids)"
  installed_exe="$(winepath -w "$program")\corvantis.exe"
  for key in "$classes\Corvantis.jpg" "$classes\Applications\corvantis.exe"; do
    command=$(value "$key\shell\open\command" @) || fail "no command in $key"
    [[ $command == "\"$installed_exe\" \"%1\"" ]] || fail "$key opens with $command"
  done
  [[ $(value "$classes\Applications\corvantis.exe\SupportedTypes" '".jpg"') == "" ]] &&
    value "$classes\Applications\corvantis.exe\SupportedTypes" '".jpg"' >/dev/null ||
    fail "the program's entry among the applications names no .jpg"
  [[ $(value "$classes\.jpg" @ || true) == "$jpg_default" ]] ||
    fail "the installer made itself what opens .jpg (was \"$jpg_default\")"
  say "offered for .jpg in 打开方式 ($command), .jpg's default left as \"$jpg_default\""
  # Started as a user starts it: from its Start-menu entry.
  wine start /unix "$menu/$shortcut_name" >/dev/null 2>&1 &
fi

# A search that meets a window closing meanwhile (Wine's start-up windows) stops with an X error:
# it is tried again, for a minute at the most.
window=
for _ in $(seq 120); do
  window=$(xdotool search --name '^Corvantis$' 2>/dev/null | head -1) && [[ -n $window ]] && break
  sleep 0.5
done
[[ -n $window ]] || fail "no window"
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
save_x=$((X + 1 + 252 + 320 + 60)) save_y=$((Y + 1 + 74 + 349 + 16))
xdotool mousemove $save_x $save_y click 1
sleep 3
shot 6-save-dialog
# The name proposed is the opened photo's, in its folder: taken as it is.
xdotool key Return
sleep 3
shot 7-saved
xdotool key Return
sleep 1

check_saved "$root/照片/hopper-blue_报名照.jpg"

if [[ -n $chinese ]]; then
  # A save the system refuses (the file is read-only): its own words, and no second full stop.
  locked="$root/照片/只读.jpg"
  printf 'locked' >"$locked" && chmod a-w "$locked"
  xdotool mousemove $save_x $save_y click 1
  sleep 3
  xdotool key End && xdotool key --repeat 60 --delay 10 BackSpace
  xdotool type --delay 30 'C:\测试\照片\只读.jpg'
  xdotool key Return
  sleep 3
  shot 8-refused
  [[ $(xdotool search --name '^Corvantis$' | wc -l) -ge 2 ]] || fail "no message for the refused save"
  [[ $(cat "$locked") == locked ]] || fail "the read-only file was changed"
  xdotool key Return
  sleep 1
fi

# 换背景: a photo before a grey studio wall, which the save refuses as it is, put on blue with
# Ctrl+B (the colour chosen last: blue at first), on red with its colour square and back on blue
# with blue's, then framed, cropped and saved on blue.
blue=67,142,219 red=255,0,0
# Waits up to a minute (the separation under Wine) for the frame's upper corners to show r,g,b.
wait_wall() {
  local i
  for i in $(seq 60); do
    shot "$1"
    near "$(pixel "$1" $((viewport_x + 30)) $((viewport_y + 30)))" "$2" &&
      near "$(pixel "$1" $((viewport_x + 212)) $((viewport_y + 30)))" "$2" && return 0
    sleep 1
  done
  return 1
}
# The open dialog starts in the folder of the photo opened last: the name alone is typed.
xdotool mousemove $((X + 60)) $((Y + 98)) click 1
sleep 3
shot 10-open-dialog
xdotool type --delay 30 'hopper.jpg'
xdotool key Return
sleep 4
shot 10-grey-opened
if near "$(pixel 10-grey-opened $((viewport_x + 30)) $((viewport_y + 30)))" "$blue"; then
  fail "hopper.jpg is not shown (the blue photo is), or its grey wall shows blue"
fi
started=$SECONDS
xdotool key ctrl+b
wait_wall 11-ctrl-b "$blue" || fail "Ctrl+B did not put the photo on blue"
say "换背景 (Ctrl+B) to blue in $((SECONDS - started)) s"
swatch_y=$((Y + 1 + 74 + 9 + 16))
xdotool mousemove $((X + 1 + 252 + 273 + 16)) $swatch_y click 1
wait_wall 12-swatch-red "$red" || fail "红 did not put the photo on red"
xdotool mousemove $((X + 1 + 252 + 240 + 16)) $swatch_y click 1
wait_wall 13-swatch-blue "$blue" || fail "蓝 did not put the photo back on blue"
xdotool mousemove $((viewport_x + 120)) $((viewport_y + 150)) click --repeat 2 --delay 80 1
sleep 2
shot 14-replaced-framed
xdotool mousemove $((X + 1 + 252 + 112 + 40)) $((Y + 1 + 74 + 148 + 16)) click 1
sleep 2
shot 15-replaced-cropped
near "$(pixel 15-replaced-cropped $((X + 1 + 252 + 351 + 10)) $((Y + 1 + 74 + 46 + 10)))" "$blue" ||
  fail "the crop is not on blue"
xdotool mousemove $save_x $save_y click 1
sleep 3
shot 16-replaced-save-dialog
xdotool key Return
sleep 3
shot 17-replaced-saved
xdotool key Return
sleep 1
check_saved "$root/照片/hopper_报名照.jpg" "$blue"

if [[ $mode == installer ]]; then
  # Closed with its exit tag, then uninstalled as the list of installed programs says.
  xdotool mousemove $((X + 1 + 252 + 472 + 50)) $((Y + 1 + 74 + 341 + 25)) click 1
  for _ in $(seq 20); do xdotool search --onlyvisible --name '^Corvantis$' >/dev/null 2>&1 || break; sleep 0.5; done
  shot 9-closed
  ! xdotool search --onlyvisible --name '^Corvantis$' >/dev/null 2>&1 ||
    fail "the exit tag left the window open"
  if value 'HKEY_CURRENT_USER\Software\QtProject\OrganizationDefaults\FileDialog' '"lastVisited"' >/dev/null; then
    say "Qt kept its file dialogs' state in HKCU\\Software\\QtProject"
  fi
  quiet=$(entry QuietUninstallString)
  [[ $quiet == *'uninstall.exe" /S' ]] || fail "no silent uninstall in the list: $quiet"
  uninstaller=${quiet%\" /S}
  uninstaller=${uninstaller#\"}
  started=$SECONDS
  wine "$uninstaller" /S >/dev/null 2>&1
  # The uninstaller goes on from a copy of itself, which removes the original.
  for _ in $(seq 60); do [[ -d $program ]] || break; sleep 1; done
  wineserver -w
  say "uninstalled silently in $((SECONDS - started)) s"
  [[ ! -e $program ]] || fail "left behind: $(find "$program" | head -5 | tr '\n' ' ')"
  [[ ! -e $menu/$shortcut_name ]] || fail "the Start-menu entry is left"
  [[ ! -e $desktop/$shortcut_name ]] || fail "the desktop shortcut is left"
  ! entry DisplayName >/dev/null || fail "still in the list of installed programs"
  ! value "$classes\.jpg\OpenWithProgids" '"Corvantis.jpg"' >/dev/null || fail "still in 打开方式 for .jpg"
  # Nothing the program or the installer wrote is left in the user's registry either (Qt's file
  # dialogs' state among it), and nothing that was there is gone; but for what Windows itself
  # keeps of any program run (the file dialogs' recent folders, Explorer's and Wine's own state)
  # and the empty keys every Windows has, which a new Wine prefix makes only when first written.
  registry >"$shots/registry-after.txt"
  windows_own=(-e '^\[HKEY_CURRENT_USER\\Software\\Wine'
               -e '^\[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer'
               -e '^\[HKEY_CURRENT_USER\\Software\\Classes\]$'
               -e '^\[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\]$')
  left=$(comm -13 "$shots/registry-before.txt" "$shots/registry-after.txt" | grep -v "${windows_own[@]}" || true)
  [[ -z $left ]] || fail "left in the registry: $(echo "$left" | head -5 | tr '\n' ' ')"
  gone=$(comm -23 "$shots/registry-before.txt" "$shots/registry-after.txt" | grep -v "${windows_own[@]}" || true)
  [[ -z $gone ]] || fail "removed from the registry: $(echo "$gone" | head -5 | tr '\n' ' ')"
  # Nothing else of the program's either: the prefix holds what it held before, but for the
  # empty folder in %TEMP% the uninstaller ran from (Windows removes it with the rest of %TEMP%).
  (cd "$WINEPREFIX/drive_c" && find . -path ./测试 -prune -o -print | sort) >"$after"
  left=$(comm -13 "$before" "$after" | grep -v '^\./users/[^/]*/Temp/~nsu[0-9]*\.tmp$' || true)
  for folder in "$WINEPREFIX"/drive_c/users/*/Temp/~nsu*.tmp; do
    [[ ! -e $folder ]] || [[ -z $(ls -A "$folder") ]] || left+=" $folder is not empty"
  done
  [[ -z $left ]] || fail "left in the prefix: $(echo "$left" | head -5 | tr '\n' ' ')"
  say "uninstalled: no file, shortcut or registry entry of the program is left"
fi
say "passed; screenshots in $shots"
