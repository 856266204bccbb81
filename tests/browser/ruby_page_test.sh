#!/usr/bin/env bash
# Opens pages that `tolvipinyin -l ruby --page` wrote in headless Chromium and
# checks the rendered layout: every <rt> box sits above its base text and
# overlaps it horizontally, and no base text (nor reading) overlaps the next
# one on its line. A script added to each page writes its findings into the
# document title, which --dump-dom shows. A screenshot of the first page is
# kept for people to look at.
#
# usage: ruby_page_test.sh TOLVIPINYIN DICTIONARY_DIR OUT_DIR
set -euo pipefail
program=$1
dict=$2
mkdir -p "$3"
out=$(cd "$3" && pwd)
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "ruby page test: chromium not found (scripts/packages/browser.apt lists it)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Words and single characters, narrow bases under wide readings (庄 zhuāng,
# 双 shuāng), punctuation, Latin text, an escaped mark and several lines.
cat > "$work/text.txt" <<'TEXT'
我爱中国。今天天气很好！
西安的“天气”（很好），双双来到村庄。
他用iPhone 12拍照 & 发给朋友们：<好>
一清二楚，天安门广场。
TEXT

# The check, run once the page has been laid out.
cat > "$work/check.html" <<'CHECK'
<script>
(function () {
  var faults = [];
  var boxes = Array.prototype.map.call(document.querySelectorAll('ruby'), function (ruby) {
    var range = document.createRange();
    range.selectNodeContents(ruby.firstChild);
    return { text: ruby.firstChild.textContent, base: range.getBoundingClientRect(),
             rt: ruby.querySelector('rt').getBoundingClientRect() };
  });
  boxes.forEach(function (box, i) {
    if (box.base.width <= 0 || box.rt.width <= 0) faults.push('empty box at ' + box.text);
    // Text boxes include the font's leading, so the reading's box may reach
    // a little into its base's; its middle must lie above the base.
    if ((box.rt.top + box.rt.bottom) / 2 >= box.base.top) faults.push('reading not above ' + box.text);
    if (box.rt.right <= box.base.left || box.rt.left >= box.base.right) {
      faults.push('reading beside ' + box.text);
    }
    var next = boxes[i + 1];
    if (next && Math.abs(next.base.top - box.base.top) < 1) {
      if (box.base.right > next.base.left + 0.5) faults.push(box.text + ' overlaps ' + next.text);
      if (box.rt.right > next.rt.left + 0.5) faults.push('reading of ' + box.text + ' overlaps the next');
    }
  });
  document.title = (faults.length === 0 ? 'PASS' : 'FAIL') + ' rubies=' + boxes.length +
                   (faults.length ? ' ' + faults.slice(0, 5).join('; ') : '');
})();
</script>
CHECK

# The browser's sandbox cannot start as root (as in CI); anyone else keeps it.
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)

# Runs the browser with the given arguments; the profile is thrown away. The
# page is a local file: the browser's own background traffic is switched off.
run_browser() {
  timeout 60 "$browser" --headless "${sandbox[@]}" --disable-gpu --disable-dev-shm-usage \
    --no-first-run --disable-background-networking --disable-component-update \
    --disable-sync --disable-quic --user-data-dir="$work/profile" --hide-scrollbars "$@" \
    2>> "$work/browser.log"
}

failed=0
check_page() {
  local name=$1
  shift
  "$program" -q -d "$dict" -l ruby --page "$@" "$work/text.txt" > "$out/$name.html"
  local expected
  expected=$(grep -o '<ruby>' "$out/$name.html" | wc -l)
  # The check goes right before </body>, in a copy of the page.
  sed -e "/<\/body>/{r $work/check.html" -e 'N}' "$out/$name.html" > "$work/$name.html"
  if ! grep -q 'document.title' "$work/$name.html"; then
    echo "ruby page test: could not add the check to $name.html" >&2
    exit 1
  fi
  local title
  title=$(run_browser --virtual-time-budget=5000 --dump-dom "file://$work/$name.html" |
          sed -n 's:.*<title>\(.*\)</title>.*:\1:p' | head -n 1)
  if [ "$title" = "PASS rubies=$expected" ]; then
    echo "ruby page $name: $expected ruby boxes laid out correctly"
  else
    echo "ruby page $name: FAILED: expected PASS rubies=$expected, got '$title'" >&2
    failed=1
  fi
}

check_page words
check_page syllables -f syllable
check_page zhuyin -f syllable -d "$dict/zhuyin"

run_browser --window-size=900,520 --screenshot="$out/ruby-page.png" "file://$out/words.html" > /dev/null
if [ -s "$out/ruby-page.png" ]; then
  echo "ruby page screenshot: $out/ruby-page.png"
else
  echo "ruby page test: no screenshot written" >&2
  failed=1
fi
if [ "$failed" -ne 0 ]; then
  tail -n 20 "$work/browser.log" >&2
  exit 1
fi
