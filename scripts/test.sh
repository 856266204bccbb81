#!/usr/bin/env bash
# The project's test command: installs what is needed, then runs every stage
# under scripts/ci/ in name order. Each stage is a script of its own so that
# it can also be run alone (after scripts/setup-debian.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh --tests
for stage in scripts/ci/*.sh; do
  echo "=== ${stage#scripts/ci/}"
  bash "$stage"
done
echo "=== all stages passed"
