#!/usr/bin/env bash
# The song benchmark: whole General MIDI songs of Debian's openttd-openmsx, every channel, rendered
# by plughost render and by the fluidsynth command (its default gain, both at 44100 Hz), compared
# by soundfont_survey's song comparison (bench/survey/SongCompare.h). Prints, for ten songs and
# four SoundFonts (TimGM6mb, FluidR3_GM, csound's sf_GMbank and MuseScore_General_Lite, an SF3 of
# Ogg Vorbis samples), the dry renders (--no-reverb --no-chorus against fluidsynth's -R 0 -C 0):
#   song FILE SF env_corr=C level_db=L centroid_ratio=R last_sound_diff=D
# and the wet ones (both with their default reverb and chorus):
#   song_wet FILE SF env_corr=C level_db=L centroid_ratio=R tail_ratio=T last_sound_diff=D
# Targets for every line: C >= 0.97, |L| <= 1.5, 0.85 <= R <= 1.18, |D| <= 1; T in 0.75..1.33.
# T is the SoundFont's reverb tail, ours over fluidsynth's: the seconds from the note-off of one
# staccato piano note (CC91 127) to 60 dB below its level there (soundfont_survey tail).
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
# and our render with its effects against without (best of three each):
#   render_song_effects on_s=X off_s=Y ratio=R         (target R <= 1.1)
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

# Each SoundFont's reverb tail ratio, ours over fluidsynth's.
"$survey" tail-midi "$work/tail.mid"
declare -A tail_ratio
for sf2 in "${fonts[@]}"; do
    "$plughost" render --sf2 "$sf2" --midi "$work/tail.mid" -o "$work/ours.wav" >/dev/null 2>&1 &&
        fluidsynth -ni -r 44100 -F "$work/theirs.wav" "$sf2" "$work/tail.mid" >/dev/null 2>&1 &&
        ours=$("$survey" tail "$work/ours.wav") && theirs=$("$survey" tail "$work/theirs.wav") ||
        { echo "bench-songs: the tail of $(basename "$sf2") failed" >&2; status=1; continue; }
    tail_ratio[$sf2]=$(awk -v a="${ours#tail_s=}" -v b="${theirs#tail_s=}" \
        'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
done

# One line comparing the song rendered by both: $1 the line's name, $2 our extra options, $3
# fluidsynth's.
compare() {
    local name=$1 ours_options=$2 their_options=$3 song=$4 sf2=$5
    # shellcheck disable=SC2086
    "$plughost" render $ours_options --sf2 "$sf2" --midi "$folder/$song" -o "$work/ours.wav" \
        >/dev/null 2>"$work/ours.err" || { cat "$work/ours.err" >&2; return 1; }
    # shellcheck disable=SC2086
    fluidsynth -ni $their_options -r 44100 -F "$work/theirs.wav" "$sf2" "$folder/$song" \
        >/dev/null 2>&1 || { echo "bench-songs: fluidsynth failed on $song" >&2; return 1; }
    local line
    line=$("$survey" song "$work/ours.wav" "$work/theirs.wav") || return 1
    if [ "$name" = song_wet ]; then
        line="${line% last_sound_diff=*} tail_ratio=${tail_ratio[$sf2]:-0} last_sound_diff=${line##*last_sound_diff=}"
    fi
    echo "$name $song $(basename "$sf2") $line"
}
for song in "${songs[@]}"; do
    for sf2 in "${fonts[@]}"; do
        compare song "--no-reverb --no-chorus" "-R 0 -C 0" "$song" "$sf2" || status=1
        compare song_wet "" "" "$song" "$sf2" || status=1
    done
done

source scripts/best-of-three.sh
song=$folder/${songs[0]}
sf2=${fonts[0]}
ours=$(best_of_three "$plughost" render --sf2 "$sf2" --midi "$song" -o "$work/ours.wav")
theirs=$(best_of_three fluidsynth -ni -r 44100 -F "$work/theirs.wav" "$sf2" "$song")
ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
echo "render_song ours_s=$ours fluidsynth_s=$theirs ratio=$ratio"
off=$(best_of_three "$plughost" render --no-reverb --no-chorus --sf2 "$sf2" --midi "$song" \
    -o "$work/ours.wav")
ratio=$(awk -v a="$ours" -v b="$off" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
echo "render_song_effects on_s=$ours off_s=$off ratio=$ratio"
exit $status
