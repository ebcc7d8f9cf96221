#!/usr/bin/env bash
# Installs what the benchmarks need (Google Benchmark, libfluidsynth as the peer, the FluidR3 GM
# SoundFont), builds them in build-bench (Release) and runs every one. Each prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh libbenchmark-dev libfluidsynth-dev fluid-soundfont-gm

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPLUGKIT_BUILD_BENCH=ON -DPLUGKIT_BUILD_TESTS=OFF >/dev/null
targets=()
for source in bench/*.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("bench_$name")
done
cmake --build build-bench --target "${targets[@]}"

status=0
for target in "${targets[@]}"; do
    echo "== $target" >&2
    "build-bench/bin/$target" || status=1
done
# plughost render against the fluidsynth command, each as a whole process.
echo "== render_file" >&2
scripts/bench-render.sh || status=1
exit $status
