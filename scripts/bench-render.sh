#!/usr/bin/env bash
# The render benchmark. Takes the first General MIDI song of Debian's openttd-openmsx that lasts
# at least two minutes, writes its busiest channel alone to a temporary file (channel 1, program
# change to preset 0) and renders that file with TimGM6mb twice: with plughost render (N = 32,
# cubic interpolation, which matches fluidsynth's default fourth-order one) and with the
# fluidsynth command. Each is timed as a whole process, best of three runs (the machine may be
# busy with other work). Prints:
#   render_file ours_s=X fluidsynth_s=Y ratio=R realtime=Z
# (R = X / Y, Z = the song's length / X). Target: R <= 0.5.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh openttd-openmsx fluidsynth timgm6mb-soundfont

build=${PLUGKIT_BENCH_BUILD:-build-bench} # the folder the benchmarks build in
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLUGKIT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target plughost zorsampler jqpolyglide jqvoicemute >/dev/null
plughost=$build/bin/plughost
sf2=/usr/share/sounds/sf2/TimGM6mb.sf2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

song=""
info=""
for f in /usr/share/games/openttd/baseset/openmsx/*.mid; do
    info=$("$plughost" extract "$f" -o "$work/one.mid" --program 0) || continue
    if awk -v s="${info##* }" 'BEGIN { exit !(s >= 120) }'; then
        song=$f
        break
    fi
done
if [[ -z $song ]]; then
    echo "bench-render: no song of two minutes or more in openttd-openmsx" >&2
    exit 1
fi
echo "render_file song: $(basename "$song"), $info" >&2

source scripts/best-of-three.sh

ours=$(best_of_three "$plughost" render --midi "$work/one.mid" --sf2 "$sf2" --bank 0 --preset 0 \
    --voices 32 --interp 4 -o "$work/ours.wav")
summary=$(tail -n 1 "$work/last.txt")
echo "render_file ours: $summary" >&2
length=$(awk '{ print $2 }' <<<"$summary")
theirs=$(best_of_three fluidsynth -ni -R 0 -C 0 -F "$work/fluidsynth.wav" -r 44100 "$sf2" \
    "$work/one.mid")
awk -v o="$ours" -v t="$theirs" -v l="$length" 'BEGIN {
    printf "render_file ours_s=%.3f fluidsynth_s=%.3f ratio=%.2f realtime=%.1f\n", o, t, o / t, l / o
}'
