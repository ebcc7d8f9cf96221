#!/usr/bin/env bash
# Installs what the benchmarks need (Google Benchmark, libfluidsynth and the fluidsynth command as
# the peers, the FluidR3 GM SoundFont and FluidR3Mono's SF3, GNU time), builds them in build-bench
# (Release) and runs every one. Each prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh libbenchmark-dev libfluidsynth-dev fluid-soundfont-gm fluidr3mono-gm-soundfont \
    fluidsynth time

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
# Whole General MIDI songs, every channel, against fluidsynth: agreement and time.
echo "== songs" >&2
scripts/bench-songs.sh || status=1
# The same songs with each SoundFont, and a long synthetic one, timed: CPU seconds against
# fluidsynth.
echo "== render_song_each" >&2
scripts/bench-songs-each.sh || status=1
# N note-ons on one tick through plughost render, 10 000 and 200 000: the growth with N.
echo "== render_events" >&2
scripts/bench-events.sh || status=1
# Loading FluidR3_GM, and FluidR3Mono's SF3, to play one note, plughost against fluidsynth: CPU
# time and peak memory.
echo "== load_render" >&2
scripts/bench-load.sh || status=1
# plughost play against the fluidsynth command on a JACK server of its own: DSP load and xruns.
echo "== play_load" >&2
scripts/bench-play.sh || status=1
exit $status
