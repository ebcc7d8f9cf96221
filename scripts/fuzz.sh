#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan, everything under fuzz instrumented) and runs
# each one for SECONDS seconds from its seed corpus in fuzz/corpus. Prints one line per target:
#     fuzz TARGET runs=N seconds=S findings=F
# and exits non-zero when any target found something. The inputs a run finds interesting go to a
# working corpus in the build folder (the committed seeds stay as they are); a finding is saved
# there too (crash-*, leak-*, timeout-*, oom-*) with libFuzzer's report in TARGET.log.
#
# Usage: scripts/fuzz.sh SECONDS [TARGET...]
# Environment: PLUGKIT_FUZZ_BUILD_DIR (default build-fuzz), PLUGKIT_FUZZ_JOBS (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $# -lt 1 || ! $1 =~ ^[0-9]+$ ]]; then
    echo "usage: scripts/fuzz.sh SECONDS [TARGET...]" >&2
    exit 2
fi
seconds=$1
shift
all_targets=(riff_walker soundfont_player polyglide_midi voicemute gui_modules)
if [[ $# -gt 0 ]]; then targets=("$@"); else targets=("${all_targets[@]}"); fi
build=${PLUGKIT_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${PLUGKIT_FUZZ_JOBS:-2}

scripts/deps.sh clang libclang-rt-14-dev

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPLUGKIT_BUILD_FUZZ=ON -DPLUGKIT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target fuzz_targets >/dev/null

status=0
for target in "${targets[@]}"; do
    work="$build/fuzz-runs/$target"
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/findings"
    log="$work/$target.log"
    set +e
    # Leaks are checked after every input; a single input may take at most 25 s, 2 GB.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$build/bin/$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=25 \
        -rss_limit_mb=2048 -artifact_prefix="$work/findings/" "$work/corpus" "fuzz/corpus/$target" \
        >"$log" 2>&1
    rc=$?
    set -e
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    findings=$(find "$work/findings" -type f | wc -l)
    if [[ $rc -ne 0 && $findings -eq 0 ]]; then
        findings=1 # stopped without saving an input: the log says why
    fi
    echo "fuzz $target runs=${runs:-0} seconds=$seconds findings=$findings"
    if [[ $findings -ne 0 ]]; then
        status=1
        # The report's first lines and the top of its stack, so that a CI log alone says what
        # stopped the run (a sanitizer's own failure or an uncaught exception included).
        grep -m16 -E "ERROR|invariant failed|runtime error|SUMMARY|CHECK failed|fatal error|terminate called|what\(\)|^ +#[0-9] " \
            "$log" | sed 's/^/    /' || true
        echo "    report: $log"
    fi
done
exit $status
