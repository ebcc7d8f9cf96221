#!/usr/bin/env bash
# The Windows test run: builds both Windows targets (scripts/cross.sh --tests: the 32-bit plug-ins,
# the 64-bit plug-ins, host library and test programs) and runs every 64-bit test program under
# wine, headless, in a fresh wine prefix under build-win64. Ends with one summary line:
# "N passed, N failed, N skipped".
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh wine64
start=$SECONDS
scripts/cross.sh --tests
built=$SECONDS

wine=/usr/lib/wine/wine64
export WINEPREFIX=$PWD/build-win64/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no .NET or browser engine installers in the prefix
unset DISPLAY WAYLAND_DISPLAY            # headless: no window ever opens
rm -rf "$WINEPREFIX"
"$wine" wineboot --init >/dev/null 2>&1
/usr/lib/wine/wineserver -w

passed=0
failed=0
skipped=0
broken=()
logs=build-win64/test-logs
rm -rf "$logs"
mkdir -p "$logs"
for program in build-win64/bin/*_tests.exe; do
    name=$(basename "$program" .exe)
    log=$logs/$name.log
    status=0
    (cd build-win64 && timeout 600 "$wine" "../$program" --gtest_color=no) >"$log" 2>&1 || status=$?
    if [[ $status -ne 0 && ! -s $log ]]; then
        # Not a line from the program, not even GoogleTest's first: wine did not start it (seen
        # once in this project's runs). Started again once; a program that ran and failed is not.
        echo "$name: wine started nothing (exit $status); starting it again"
        status=0
        (cd build-win64 && timeout 600 "$wine" "../$program" --gtest_color=no) >"$log" 2>&1 ||
            status=$?
    fi
    # GoogleTest's closing lines: "[  PASSED  ] N tests.", "[  FAILED  ] N tests, listed below:",
    # "[  SKIPPED ] N tests, listed below:".
    p=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' "$log" | tail -1)
    f=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\?, listed below:.*/\1/p' "$log" | tail -1)
    s=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?, listed below:.*/\1/p' "$log" | tail -1)
    passed=$((passed + ${p:-0}))
    failed=$((failed + ${f:-0}))
    skipped=$((skipped + ${s:-0}))
    if [[ -z $p || $status -ne 0 ]]; then
        # A program that ended without its summary (a crash, a hang) counts as one failure too.
        [[ -n $p && -n $f ]] || failed=$((failed + 1))
        broken+=("$name")
        grep -E '^\[  FAILED  \]|^.*: Failure$' "$log" | head -20 || true
        tail -5 "$log"
    fi
    echo "$name: ${p:-?} passed, ${f:-0} failed, ${s:-0} skipped (exit $status)"
done
/usr/lib/wine/wineserver -k || true

echo "windows: build $((built - start)) s, wine run $((SECONDS - built)) s"
if ((${#broken[@]})); then echo "failing programs: ${broken[*]} (logs in $logs)"; fi
echo "$passed passed, $failed failed, $skipped skipped"
((failed == 0 && ${#broken[@]} == 0))
