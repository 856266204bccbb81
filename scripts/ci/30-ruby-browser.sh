#!/usr/bin/env bash
# The ruby page in a real browser: headless Chromium lays out pages that the
# built tolvipinyin wrote (the build stage makes build/) and checks where
# every reading sits. The pages and a screenshot stay in build/ruby-page/.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash tests/browser/ruby_page_test.sh build/bin/tolvipinyin build/share/tolvipinyin build/ruby-page
