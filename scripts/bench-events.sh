#!/usr/bin/env bash
# The event-delivery benchmark: N note-ons on one tick, one channel (and their note-offs half a
# beat later), through the whole render path (plughost render with TimGM6mb: song, polyphony
# control, voice bank, players, mix), for N = 10 000 and 200 000. Each is timed as a whole process,
# best of three runs. Prints:
#   render_events notes=N seconds=S
#   render_events growth=G
# (G = the seconds for 200 000 / the seconds for 10 000). Target: G <= 25 for the 20 times the
# notes, a render linear in the notes delivered per tick. (The polyphony control sends note-ons
# at strictly increasing clocks, one sample apart, so the render lasts N samples longer than the
# song: 4.5 s for 200 000.)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh timgm6mb-soundfont

build=${PLUGKIT_BENCH_BUILD:-build-bench} # the folder the benchmarks build in
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLUGKIT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target plughost zorsampler jqpolyglide jqvoicemute >/dev/null
plughost=$build/bin/plughost
sf2=/usr/share/sounds/sf2/TimGM6mb.sf2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# be32 VALUE: four bytes, big-endian, as printf escapes.
be32() {
    printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 >> 24 & 255)) $(($1 >> 16 & 255)) \
        $(($1 >> 8 & 255)) $(($1 & 255))
}

# flood N FILE: a format 0 file of 480 ticks per beat; N note-ons of key 60 at tick 0 (running
# status), a note-off at tick 480, the end of the track.
flood() {
    local n=$1 file=$2
    local length=$((4 + 3 * (n - 1) + 4 + 4))
    {
        printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk'
        printf "%b" "$(be32 "$length")"
        printf '\x00\x90\x3c\x64'
        printf '\x00\x3c\x64%.0s' $(seq 2 "$n")
        printf '\x83\x60\x3c\x00\x00\xff\x2f\x00'
    } >"$file"
}

source scripts/best-of-three.sh

declare -A seconds
for n in 10000 200000; do
    flood "$n" "$work/flood.mid"
    seconds[$n]=$(best_of_three "$plughost" render --sf2 "$sf2" --midi "$work/flood.mid" \
        -o "$work/out.wav")
    echo "render_events $n notes: $(tail -n 1 "$work/last.txt")" >&2
    echo "render_events notes=$n seconds=${seconds[$n]}"
done
awk -v a="${seconds[10000]}" -v b="${seconds[200000]}" \
    'BEGIN { printf "render_events growth=%.1f\n", b / (a > 0 ? a : 0.001) }'
