#!/usr/bin/env bash
# The Windows batch program from its ZIP under Wine, on folders with Chinese names: the ZIP
# unpacked into one, a class's photos (good, refused, not a photo) in another, the results into a
# third; checks the exit status, every result's code, and both reports. Run by
# tools/package-windows.sh.
#
#   bash tools/windows-batch-test.sh build/windows-cross/corvantis-VERSION-win64.zip
set -euo pipefail
cd "$(dirname "$0")/.."
zip=$(realpath "$1")
# The Wine prefix of the packaging script's tests, beside this build.
export WINEPREFIX=${CORVANTIS_WINE_PREFIXES:-$(pwd)/build/windows-cross/wine}/tests WINEDEBUG=-all
fail() { echo "batch test: $*" >&2; exit 1; }

root="$WINEPREFIX/drive_c/批量测试"
rm -rf "$root" && mkdir -p "$root/程序" "$root/三年二班"
unzip -q "$zip" -d "$root/程序"
program=$(find "$root/程序" -name corvantis-batch.exe | head -1)
[[ -n $program ]] || fail "no corvantis-batch.exe in the ZIP"
cp tests/fixtures/astronaut-blue.jpg "$root/三年二班/宇航员.jpg"
cp tests/fixtures/hopper-blue.jpg "$root/三年二班/"
cp tests/fixtures/no-face.jpg "$root/三年二班/没有人脸.jpg"
printf 'not a photo' > "$root/三年二班/文本.jpg"

# Relative Chinese paths on the command line, from the folder that holds them.
set +e
out=$(cd "$root" && wine "$program" --jobs 2 --out 报名照输出 三年二班 2>&1)
status=$?
set -e
echo "$out"
[[ $status == 1 ]] || fail "exit status $status, not 1 (two photos saved, two refused)"
results="$root/报名照输出"
for name in 宇航员_报名照.jpg hopper-blue_报名照.jpg; do
  file="$results/$name"
  [[ -f $file ]] || fail "$name not saved"
  size=$(stat -c %s "$file")
  ((size > 9 && size <= 30729)) || fail "$name is $size bytes"
  [[ $(tail -c 9 "$file") =~ ^[0-9]{9}$ ]] || fail "$name has no nine-digit code"
  [[ $(head -c 2 "$file" | od -An -tx1 | tr -d ' ') == ffd8 ]] || fail "$name is no JPEG"
done
[[ ! -e "$results/没有人脸_报名照.jpg" && ! -e "$results/文本_报名照.jpg" ]] || fail "a refused photo was saved"
[[ $(head -c 3 "$results/报告.csv" | od -An -tx1 | tr -d ' ') == efbbbf ]] || fail "the CSV has no byte-order mark"
for name in 宇航员.jpg hopper-blue.jpg 没有人脸.jpg 文本.jpg; do
  grep -q "$name" "$results/报告.html" || fail "$name missing from the report"
  grep -q "$name" "$results/报告.csv" || fail "$name missing from the CSV"
done
grep -q '请选择标准照照片！' "$results/报告.html" || fail "the no-face photo's reason is missing"
! grep -qi '<script' "$results/报告.html" || fail "the report has a script"
[[ -z $(find "$results" -name '*.part') ]] || fail "half-written files left"
echo "batch test: passed (Wine, Chinese folders)"
