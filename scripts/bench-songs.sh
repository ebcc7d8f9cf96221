#!/usr/bin/env bash
# The song benchmark: whole General MIDI songs of Debian's openttd-openmsx, every channel, rendered
# by plughost render and by the fluidsynth command (reverb and chorus off, its default gain, both
# at 44100 Hz), compared by soundfont_survey's song comparison (bench/survey/SongCompare.h).
# Prints, for ten songs and four SoundFonts (TimGM6mb, FluidR3_GM, csound's sf_GMbank and
# MuseScore_General_Lite, an SF3 of Ogg Vorbis samples):
#   song FILE SF env_corr=C level_db=L centroid_ratio=R last_sound_diff=D
# Targets for every line: C >= 0.97, |L| <= 1.5, 0.85 <= R <= 1.18, |D| <= 1.
# D is when our last sound ends minus when fluidsynth's does, in seconds: the end of the last
# 50 ms window above -70 dBFS in each render, so fluidsynth's 2 s of digital silence after its
# last sound does not count.
# The songs together use 4 to 12 channels (tttheme2 12, keep_on_rolling 10), drums on channel 10
# in every one, pitch bends (tttheme2, keep_on_rolling) and the wheel's range set by RPN 0
# (modern_motion, tttheme2), volume rides (relax_song, busy_schedule) and long notes: 208 and 264
# notes of 2 s or more (keep_on_rolling, relax_song), one of 13 s (chuggachugga) and one of 10 s
# (train_filled_with_cash). No song of the set holds the hold pedal: the redfarn songs send only
# pedal-up (CC64 0) with their channel set-up.
# Then one song with TimGM6mb, each renderer timed as a whole process (best of three):
#   render_song ours_s=X fluidsynth_s=Y ratio=R        (target R <= 0.5)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh openttd-openmsx fluidsynth timgm6mb-soundfont fluid-soundfont-gm csound-soundfont \
    musescore-general-soundfont-small libsndfile1-dev

build=${PLUGKIT_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLUGKIT_BUILD_BENCH=ON \
    -DPLUGKIT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target plughost zorsampler jqpolyglide jqvoicemute soundfont_survey \
    >/dev/null
plughost=$build/bin/plughost
survey=$build/bin/soundfont_survey

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

songs=(
    be_sharp_bw_redfarn.mid
    boogi_marabi_redfarn.mid
    busy_schedule.mid
    tttheme2.mid
    keep_on_rolling.mid
    relax_song.mid
    chuggachugga.mid
    train_filled_with_cash.mid
    careless_perc_redfarn.mid
    modern_motion.mid
)
fonts=(
    /usr/share/sounds/sf2/TimGM6mb.sf2
    /usr/share/sounds/sf2/FluidR3_GM.sf2
    /usr/share/sounds/sf2/sf_GMbank.sf2
    /usr/share/sounds/sf3/MuseScore_General_Lite.sf3
)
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
