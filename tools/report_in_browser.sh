#!/usr/bin/env bash
# The batch's report as a person sees it: opened in a real browser (chromium, headless) at
# 1280 × 900 and 1366 × 768, screenshots to look at, and measured: no column narrower than its
# heading, no sideways scrolling, the list of who must send a new photo on the first screen, and
# the print view's A4 pages (30 photos to a page).
#
#   tools/report_in_browser.sh REPORT.html [OUT_FOLDER]
#       checks a report that exists; screenshots and the print view's PDF go to OUT_FOLDER
#       (default: a new temporary folder).
#   tools/report_in_browser.sh --class BATCH_PROGRAM FIXTURES_FOLDER [OUT_FOLDER]
#       first makes a class of 40 photos from the fixtures (each its own file, a file that is no
#       photo among them, a subfolder left out), runs the batch on it, then checks its report.
#
# Exit status: 0 every check holds, 1 one fails, 77 no chromium here (ctest counts it skipped).
set -euo pipefail

browser=""
for candidate in chromium chromium-browser google-chrome; do
  if command -v "$candidate" >/dev/null 2>&1; then browser=$(command -v "$candidate"); break; fi
done
if [[ -z "$browser" ]]; then
  echo "report_in_browser: no chromium here (apt-get install -y chromium); skipped"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [[ "${1:-}" == "--class" ]]; then
  batch=$2 fixtures=$3 out=${4:-$(mktemp -d)}
  class="$work/三年二班"
  mkdir -p "$class/补交"
  names=(王芳 李明 张伟 刘洋 陈静 杨帆 赵磊 黄丽 周杰 吴敏 徐强 孙悦 马超 朱琳 胡军 郭涛 何静 高翔 林峰 罗丹
         宋佳 郑浩 谢婷 韩冰 唐宁 冯雪 于洋 董航 萧然 程远 曹阳 袁媛 邓超 许诺 傅红 沈腾 曾黎 彭宇 吕方)
  photos=(astronaut-blue hopper-blue portrait hopper no-face)
  i=0
  for name in "${names[@]}"; do
    # The fixture with the name behind its picture: each student's photo its own file.
    { cat "$fixtures/${photos[$((i % ${#photos[@]}))]}.jpg"; printf '%s' "$name"; } > "$class/$name.jpg"
    i=$((i + 1))
  done
  head -c 20000 /dev/zero | tr '\0' 'x' > "$class/作业.jpg"  # no photo
  for k in 1 2 3; do
    { cat "$fixtures/astronaut-blue.jpg"; printf '%s' "补$k"; } > "$class/补交/补$k.jpg"
  done
  "$batch" --quiet --out "$work/报名照" "$class" || true  # 1: some photos need attention
  report="$work/报名照/报告.html"
else
  report=$1 out=${2:-$(mktemp -d)}
fi
[[ -f "$report" ]] || { echo "report_in_browser: no report at $report"; exit 1; }
mkdir -p "$out"

# A copy of the page with a script that measures it and writes what it found into the page (the
# report itself has no script).
measured="$work/measured.html"
sed 's#</body>#<script>\
(function () {\
  var lines = [];\
  var narrow = [];\
  document.querySelectorAll("thead th").forEach(function (th) {\
    if (th.scrollWidth > th.clientWidth + 1) narrow.push(th.textContent);\
  });\
  lines.push("narrow-headings " + narrow.length + (narrow.length ? " " + narrow.join(",") : ""));\
  lines.push("sideways " + Math.max(0, document.documentElement.scrollWidth - window.innerWidth));\
  var list = document.querySelector(".resend");\
  lines.push("resend-bottom " + (list ? Math.ceil(list.getBoundingClientRect().bottom) : -1));\
  lines.push("screen " + window.innerWidth + "x" + window.innerHeight);\
  var tallest = 0;\
  document.querySelectorAll("tbody tr").forEach(function (tr) {\
    tallest = Math.max(tallest, tr.getBoundingClientRect().height);\
  });\
  lines.push("tallest-row " + Math.ceil(tallest));\
  lines.push("sheet-photos " + document.querySelectorAll(".sheet .cell").length);\
  var pre = document.createElement("pre");\
  pre.id = "measured";\
  pre.textContent = lines.join("\\n");\
  document.body.appendChild(pre);\
})();\
</script></body>#' "$report" > "$measured"

# Without the sandbox only as root, where chromium will not start with it; no network calls.
sandbox=()
[[ $(id -u) -eq 0 ]] && sandbox=(--no-sandbox)
run_browser() {
  "$browser" "${sandbox[@]}" --headless --disable-gpu --hide-scrollbars --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync --disable-quic \
    --user-data-dir="$work/profile" "$@" 2>/dev/null
}

failed=0
for size in 1280,900 1366,768; do
  width=${size%,*}
  run_browser --screenshot="$out/report-$width.png" --window-size="$size" "file://$report" >/dev/null
  dom=$(run_browser --dump-dom --window-size="$size" "file://$measured")
  found=$(printf '%s' "$dom" | sed -n '/<pre id="measured">/,/<\/pre>/p' | sed 's/<[^>]*>//g')
  echo "== $size: $out/report-$width.png"
  echo "$found"
  narrow=$(echo "$found" | awk '$1 == "narrow-headings" {print $2}')
  sideways=$(echo "$found" | awk '$1 == "sideways" {print $2}')
  bottom=$(echo "$found" | awk '$1 == "resend-bottom" {print $2}')
  if [[ "$narrow" != 0 ]]; then echo "FAIL: a column is narrower than its heading"; failed=1; fi
  if [[ "$sideways" != 0 ]]; then echo "FAIL: the page scrolls sideways"; failed=1; fi
  # The first screen: what the browser's window shows of the page.
  shown=$(echo "$found" | awk '$1 == "screen" {split($2, s, "x"); print s[2]}')
  if (( bottom < 0 || bottom > shown )); then
    echo "FAIL: the list of who must send a new photo ends below the first screen"; failed=1
  fi
  photos=$(echo "$found" | awk '$1 == "sheet-photos" {print $2}')
done

# The print view: the saved photos, 30 to an A4 page.
run_browser --print-to-pdf="$out/report-print.pdf" --no-pdf-header-footer "file://$report" >/dev/null
pages=$(grep -a -o '/Count [0-9]*' "$out/report-print.pdf" | awk '{print $2}' | sort -n | tail -1)
# Its first page on the screen, to look at: the print rules applied to a window of A4's width.
sed 's/@media print/@media all/; s/\.sheet { display: none; }//' "$report" > "$work/print.html"
run_browser --screenshot="$out/report-print.png" --window-size=794,1123 "file://$work/print.html" \
  >/dev/null
expected=$(( photos > 0 ? (photos + 29) / 30 : 1 ))
echo "== print view: $photos photos on $pages A4 pages (expected $expected): $out/report-print.pdf," \
  "its first page $out/report-print.png"
if [[ "$pages" != "$expected" ]]; then echo "FAIL: the print view's pages"; failed=1; fi
exit $failed
