#!/usr/bin/env bash
# Installs what is missing, configures and builds the presets default and asan and runs every test
# in both, then the tsan preset: the test programs that run threads or share state between module
# instances, under ThreadSanitizer (CMakePresets.json names them). Ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

status=0
for preset in default asan tsan; do
    echo "== preset $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset" -j2 || status=1
done
exit $status
