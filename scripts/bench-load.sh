#!/usr/bin/env bash
# The load benchmark as a whole process: one note (0:0, key 60, one second) rendered by `plughost
# render` (cubic interpolation) and by the fluidsynth command (reverb and chorus off), with
# FluidR3_GM, the 148 MB General MIDI SoundFont, and with FluidR3Mono_GM.sf3, its compressed
# (Ogg Vorbis) mono cousin, whose samples are decoded when it loads. For such a short piece the
# work is almost all loading. Each command runs under /usr/bin/time -v, three times; the figures
# are the least CPU time (user + system) and the least peak resident size of the three (the
# machine may be busy with other work). Prints:
#   load_render ours_s=X fluidsynth_s=Y ours_rss_over_file=A fluidsynth_rss_over_file=B
#   load_render_sf3 ours_s=X fluidsynth_s=Y ours_rss_over_file=A fluidsynth_rss_over_file=B
# (A, B: peak resident size / the file's size). Targets: X <= 0.5 Y; A <= 1.1 for the SF2 and
# A <= B for the SF3.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh time fluidsynth fluid-soundfont-gm fluidr3mono-gm-soundfont libbenchmark-dev \
    libfluidsynth-dev

build=${PLUGKIT_BENCH_BUILD:-build-bench} # the folder the benchmarks build in (Release)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLUGKIT_BUILD_BENCH=ON \
    -DPLUGKIT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target plughost zorsampler jqpolyglide jqvoicemute soundfont_survey \
    >/dev/null
plughost=$build/bin/plughost

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/soundfont_survey" note-midi "$work/note.mid" 1 0 0 60

# "CPU_SECONDS PEAK_RSS_BYTES" of the command, the least of each over three runs.
best_of_three() {
    local best_cpu="" best_rss="" cpu rss
    for _ in 1 2 3; do
        if ! /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/last.txt" 2>&1; then
            echo "bench-load: $1 failed: $(tail -n 1 "$work/last.txt")" >&2
            return 1
        fi
        cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.3f", s }' \
            "$work/time.txt")
        rss=$(awk -F': ' '/Maximum resident set size/ { print $2 * 1024 }' "$work/time.txt")
        if [[ -z $best_cpu ]] || awk -v a="$cpu" -v b="$best_cpu" 'BEGIN { exit !(a < b) }'; then
            best_cpu=$cpu
        fi
        if [[ -z $best_rss ]] || ((rss < best_rss)); then best_rss=$rss; fi
    done
    echo "$best_cpu $best_rss"
}

# One line: $1 its name, $2 the SoundFont.
load_render() {
    local name=$1 sf2=$2 ours ours_rss theirs theirs_rss size
    read -r ours ours_rss < <(best_of_three "$plughost" render --sf2 "$sf2" \
        --midi "$work/note.mid" --bank 0 --preset 0 --channel 1 --interp 4 -o "$work/ours.wav")
    echo "$name ours: $(tail -n 1 "$work/last.txt")" >&2
    read -r theirs theirs_rss < <(best_of_three fluidsynth -ni -R 0 -C 0 \
        -F "$work/fluidsynth.wav" -r 44100 "$sf2" "$work/note.mid")
    size=$(stat -L -c %s "$sf2")
    awk -v n="$name" -v o="$ours" -v t="$theirs" -v orss="$ours_rss" -v trss="$theirs_rss" \
        -v s="$size" 'BEGIN {
        printf "%s ours_s=%.3f fluidsynth_s=%.3f ours_rss_over_file=%.2f fluidsynth_rss_over_file=%.2f\n",
            n, o, t, orss / s, trss / s
    }'
}
load_render load_render /usr/share/sounds/sf2/FluidR3_GM.sf2
load_render load_render_sf3 /usr/share/sounds/sf3/FluidR3Mono_GM.sf3
