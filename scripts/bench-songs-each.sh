#!/usr/bin/env bash
# The speed of whole songs, one line per song and SoundFont: every song of the song bench
# (scripts/bench-songs.sh) with each of its four SoundFonts, rendered by plughost render and by
# the fluidsynth command (`fluidsynth -ni -F out.wav -r 44100 SF SONG`), both with their defaults,
# effects on. Each renderer is timed as a whole process: CPU seconds, user + system
# (/usr/bin/time), the least of three runs. Then the same for a long synthetic song with
# FluidR3_GM: twenty minutes on 16 channels (drums on 10), the hold pedal down on the melodic
# channels for 10 to 40 s at a time, notes of several lengths, program changes
# (`soundfont_survey long-song`, bench/survey/LongSong.h). Prints
#   render_song_each FILE SF ours_s=X fluidsynth_s=Y ratio=R
# with FILE long_song.mid for the long one. Target: every R <= 0.5.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh openttd-openmsx fluidsynth timgm6mb-soundfont fluid-soundfont-gm csound-soundfont \
    musescore-general-soundfont-small libsndfile1-dev time

build=${PLUGKIT_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLUGKIT_BUILD_BENCH=ON \
    -DPLUGKIT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target plughost zorsampler jqpolyglide jqvoicemute soundfont_survey \
    >/dev/null
plughost=$build/bin/plughost

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source scripts/best-of-three.sh

# The song bench's lists, read from its script so that the two stay the same.
mapfile -t songs < <(sed -n '/^songs=(/,/^)/{/^    /s/^ *//p}' scripts/bench-songs.sh)
mapfile -t fonts < <(sed -n '/^fonts=(/,/^)/{/^    /s/^ *//p}' scripts/bench-songs.sh)
folder=/usr/share/games/openttd/baseset/openmsx
if ((${#songs[@]} == 0 || ${#fonts[@]} == 0)); then
    echo "bench-songs-each: no songs or SoundFonts found in scripts/bench-songs.sh" >&2
    exit 1
fi
status=0

# One line: $1 the song's path, $2 the SoundFont.
time_song() {
    local song=$1 sf2=$2 ours theirs ratio
    ours=$(best_cpu_of_three "$plughost" render --sf2 "$sf2" --midi "$song" -o "$work/ours.wav") &&
        theirs=$(best_cpu_of_three fluidsynth -ni -F "$work/theirs.wav" -r 44100 "$sf2" "$song") ||
        return 1
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    echo "render_song_each $(basename "$song") $(basename "$sf2") ours_s=$ours" \
        "fluidsynth_s=$theirs ratio=$ratio"
}
for song in "${songs[@]}"; do
    for sf2 in "${fonts[@]}"; do
        time_song "$folder/$song" "$sf2" || status=1
    done
done

"$build/bin/soundfont_survey" long-song "$work/long_song.mid"
time_song "$work/long_song.mid" /usr/share/sounds/sf2/FluidR3_GM.sf2 || status=1
exit $status
