#!/usr/bin/env bash
# The song benchmark: whole General MIDI songs of Debian's openttd-openmsx, every channel, rendered
# by plughost render and by the fluidsynth command (reverb and chorus off, its default gain, both
# at 44100 Hz), compared by soundfont_survey's song comparison (bench/survey/SongCompare.h).
# Prints, for three songs and two SoundFonts:
#   song FILE SF env_corr=C level_db=L centroid_ratio=R dur_diff=D
# Targets for every line: C >= 0.9, |L| <= 3, 0.67 <= R <= 1.5, |D| <= 2.
# D counts whole files: fluidsynth's ends with 2.0 s of digital silence after its last sound
# (2.003 s in each of the six), ours ends when the last voice has fallen silent.
# Then one song with TimGM6mb, each renderer timed as a whole process (best of three):
#   render_song ours_s=X fluidsynth_s=Y ratio=R        (target R <= 0.5)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh openttd-openmsx fluidsynth timgm6mb-soundfont fluid-soundfont-gm libsndfile1-dev

build=${PLUGKIT_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLUGKIT_BUILD_BENCH=ON \
    -DPLUGKIT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target plughost zorsampler jqpolyglide jqvoicemute soundfont_survey \
    >/dev/null
plughost=$build/bin/plughost
survey=$build/bin/soundfont_survey

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

songs=(be_sharp_bw_redfarn.mid boogi_marabi_redfarn.mid busy_schedule.mid)
fonts=(/usr/share/sounds/sf2/TimGM6mb.sf2 /usr/share/sounds/sf2/FluidR3_GM.sf2)
folder=/usr/share/games/openttd/baseset/openmsx
status=0
for song in "${songs[@]}"; do
    for sf2 in "${fonts[@]}"; do
        "$plughost" render --sf2 "$sf2" --midi "$folder/$song" -o "$work/ours.wav" \
            >/dev/null 2>"$work/ours.err" || { cat "$work/ours.err" >&2; status=1; continue; }
        fluidsynth -ni -R 0 -C 0 -r 44100 -F "$work/theirs.wav" "$sf2" "$folder/$song" \
            >/dev/null 2>&1 || { echo "bench-songs: fluidsynth failed on $song" >&2; status=1; continue; }
        line=$("$survey" song "$work/ours.wav" "$work/theirs.wav") || { status=1; continue; }
        echo "song $song $(basename "$sf2") $line"
    done
done

source scripts/best-of-three.sh
song=$folder/${songs[0]}
sf2=${fonts[0]}
ours=$(best_of_three "$plughost" render --sf2 "$sf2" --midi "$song" -o "$work/ours.wav")
theirs=$(best_of_three fluidsynth -ni -R 0 -C 0 -r 44100 -F "$work/theirs.wav" "$sf2" "$song")
ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
echo "render_song ours_s=$ours fluidsynth_s=$theirs ratio=$ratio"
exit $status
