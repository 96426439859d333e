#!/usr/bin/env bash
# The Windows program against the Linux one and against an empty window, on this machine, in one
# run, as ratios (the machine is shared and noisy: only ratios are worth quoting):
#   - intake of a 12- and a 48-megapixel photo without a face (the slowest photos of their size:
#     the face search runs through every scale): the Windows build under Wine / the Linux build;
#   - the batch on 20 portraits (the labelled ones beside the project, else the fixtures) at its
#     default jobs: the Windows build under Wine / the Linux build, and against the Windows build
#     told --jobs 4 (the default must be the fastest choice there too);
#   - the installer's size and the installed size;
#   - start-up of the installed program under Wine, until its window is on the screen / the same
#     for an empty Qt window cross-built the same way.
# Needs the Linux build (cmake --preset release) and the Windows one (bash tools/package-windows.sh).
#
#   bash bench/windows_ratios.sh              all cores
#   CORES=2 bash bench/windows_ratios.sh      both builds on two cores (taskset), as on a small PC
#   RUNS=5 ...                                runs of each figure (default 3); the median counts
set -euo pipefail
cd "$(dirname "$0")/.."
source=$(pwd)
runs=${RUNS:-3}
display=${CORVANTIS_BENCH_DISPLAY:-:81}
linux=$source/build/release/bin
windows=$source/build/windows-cross/bin
version=$(sed -n 's/^project(Corvantis VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
setup=$source/build/windows-cross/corvantis-$version-setup.exe
for need in "$linux/intake_probe" "$windows/intake_probe.exe" "$linux/corvantis-batch" \
            "$windows/corvantis-batch.exe" "$windows/corvantis_empty_window.exe" "$setup"; do
  [[ -e $need ]] || { echo "missing $need: build both first" >&2; exit 1; }
done
pin=()
[[ -n ${CORES:-} ]] && pin=(taskset -c "0-$((CORES - 1))")
work=$(mktemp -d)
# Wine's own prefix for this, made new beside the packaging script's and the road test's (which
# stay as they are).
export WINEPREFIX=${CORVANTIS_WINE_PREFIXES:-$source/build/windows-cross/wine}/bench WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  [[ -n ${xvfb:-} ]] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# Photos without a face, made from the fixture: 4000 x 3000 and 8000 x 6000.
convert tests/fixtures/no-face.jpg -resize '4000x3000!' -quality 92 "$work/no-face-12mp.jpg"
convert tests/fixtures/no-face.jpg -resize '8000x6000!' -quality 92 "$work/no-face-48mp.jpg"
photos=(tests/fixtures/no-face.jpg "$work/no-face-12mp.jpg" "$work/no-face-48mp.jpg")

rm -rf "$WINEPREFIX" && mkdir -p "$(dirname "$WINEPREFIX")"
DISPLAY= wineboot --init >/dev/null 2>&1 || true
wineserver -k 2>/dev/null || true
wineserver -p 2>/dev/null || true  # one server for every run below
wine cmd /c exit >/dev/null 2>&1 || true

# The intake, file by file, in one process per build (the first, small photo loads the detector,
# which is not timed): the seconds for the 12 and 48 MP photos.
intake() {
  "$@" | awk '/no-face-12mp|no-face-48mp/ {for (i = 1; i <= NF; ++i) if ($(i + 1) == "s") print $i}'
}
declare -a l12 l48 w12 w48
for ((i = 0; i < runs; ++i)); do
  read -r -d '' a b < <(intake "${pin[@]}" "$linux/intake_probe" "$linux" "${photos[@]}"; printf '\0') || true
  l12+=("$a") l48+=("$b")
  winphotos=()
  for p in "${photos[@]}"; do winphotos+=("$(winepath -w "$(realpath "$p")")"); done
  read -r -d '' a b < <(intake "${pin[@]}" wine "$windows/intake_probe.exe" "$(winepath -w "$windows")" \
                          "${winphotos[@]}" 2>/dev/null; printf '\0') || true
  w12+=("$a") w48+=("$b")
done
L12=$(printf '%s\n' "${l12[@]}" | median) L48=$(printf '%s\n' "${l48[@]}" | median)
W12=$(printf '%s\n' "${w12[@]}" | median) W48=$(printf '%s\n' "${w48[@]}" | median)

# The batch on 20 portraits, its report and results written into a new folder each time: the
# Linux build and the Windows build at their default jobs, and the Windows build at --jobs 4, in
# turn, run after run.
mkdir -p "$work/portraits"
labelled=
for folder in ../shared/fixtures/portraits /work/shared/fixtures/portraits; do
  [[ -n $(compgen -G "$folder/*.jpg") ]] && { labelled=$folder; break; }
done
if [[ -n $labelled ]]; then
  for photo in $(ls "$labelled"/*.jpg | head -20); do cp "$photo" "$work/portraits/"; done
else
  fixtures=(tests/fixtures/*.jpg)
  for ((i = 0; i < 20; ++i)); do cp "${fixtures[i % ${#fixtures[@]}]}" "$work/portraits/photo$i.jpg"; done
fi
seconds() {  # seconds "$@" takes, from its start to its end
  local start
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true  # photos refused make the status 1
  awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN {printf "%.3f\n", b - a}'
}
winportraits=$(winepath -w "$work/portraits")
declare -a bl bw b4
for ((i = 0; i < runs; ++i)); do
  rm -rf "$work/out"
  bl+=("$(seconds "${pin[@]}" "$linux/corvantis-batch" --quiet --out "$work/out" "$work/portraits")")
  rm -rf "$work/out"
  bw+=("$(seconds "${pin[@]}" wine "$windows/corvantis-batch.exe" --quiet --out "$(winepath -w "$work")\out" "$winportraits")")
  rm -rf "$work/out"
  b4+=("$(seconds "${pin[@]}" wine "$windows/corvantis-batch.exe" --jobs 4 --quiet --out "$(winepath -w "$work")\out" "$winportraits")")
done
BL=$(printf '%s\n' "${bl[@]}" | median) BW=$(printf '%s\n' "${bw[@]}" | median)
B4=$(printf '%s\n' "${b4[@]}" | median)

# The installer's size; installed silently, the installed size.
wine "$(winepath -w "$setup")" /S >/dev/null 2>&1  # returns when the installer has ended
program=$(winepath -u "$(wine cmd /c echo '%LOCALAPPDATA%' 2>/dev/null | tr -d '\r')")/Programs/Corvantis
[[ -f $program/corvantis.exe ]] || { echo "the installer did not install" >&2; exit 1; }
setup_kb=$(du -k "$setup" | cut -f1) installed_kb=$(du -sk "$program" | cut -f1)

# Start-up until the window is on the screen, timed from outside: the installed program, and the
# empty window beside the cross-built Qt.
Xvfb "$display" -screen 0 1280x800x24 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
sleep 1
until_window() {  # seconds from starting "$2..." in folder $1 until a window named $title shows
  local folder=$1 start
  shift
  start=$(date +%s.%N)
  (cd "$folder" && exec "${pin[@]}" wine "$@" >/dev/null 2>&1) &
  until xdotool search --name "$title" >/dev/null 2>&1; do sleep 0.02; done
  awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN {printf "%.3f\n", b - a}'
  wine taskkill /f /im "$(basename "$1")" >/dev/null 2>&1 || true
  while xdotool search --name "$title" >/dev/null 2>&1; do sleep 0.05; done
  wait
}
declare -a sp se
for ((i = 0; i < runs; ++i)); do
  title='^Corvantis$' sp+=("$(until_window "$program" corvantis.exe)")
  title='^Corvantis empty window$' se+=("$(until_window "$windows" corvantis_empty_window.exe --stay)")
done
SP=$(printf '%s\n' "${sp[@]}" | median) SE=$(printf '%s\n' "${se[@]}" | median)

echo "Windows build under Wine against the Linux build, $(nproc) cores${CORES:+, both on $CORES}, median of $runs:"
printf '  intake, 12 MP without a face: %6.2f s / %6.2f s = %s   (Windows %s; Linux %s)\n' "$W12" "$L12" \
  "$(ratio "$W12" "$L12")" "${w12[*]}" "${l12[*]}"
printf '  intake, 48 MP without a face: %6.2f s / %6.2f s = %s   (Windows %s; Linux %s)\n' "$W48" "$L48" \
  "$(ratio "$W48" "$L48")" "${w48[*]}" "${l48[*]}"
printf '  batch of 20 portraits at the default jobs: %6.2f s / %6.2f s = %s   (Windows %s; Linux %s)\n' \
  "$BW" "$BL" "$(ratio "$BW" "$BL")" "${bw[*]}" "${bl[*]}"
printf '  the Windows batch at the default jobs / at --jobs 4: %6.2f s / %6.2f s = %s   (--jobs 4: %s)\n' \
  "$BW" "$B4" "$(ratio "$BW" "$B4")" "${b4[*]}"
printf '  start-up of the installed program / an empty Qt window (both under Wine): %.2f s / %.2f s = %s\n' \
  "$SP" "$SE" "$(ratio "$SP" "$SE")"
printf '  installer %d KB, installed %d KB (%s of it)\n' "$setup_kb" "$installed_kb" \
  "$(ratio "$setup_kb" "$installed_kb")"
