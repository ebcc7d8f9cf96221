#!/usr/bin/env bash
# The SoundFont survey: how our sampler plays real SoundFonts that no one here wrote, against
# fluidsynth as the reference. For each of TimGM6mb, FluidR3_GM, FluidR3_GS, FluidR3Mono_GM (SF3,
# Ogg Vorbis samples), csound's sf_GMbank and MuseScore_General_Lite (SF3), or only for the files
# named on the command line (scripts/survey.sh [FILE...]):
#   - `plughost sf2 FILE` must list exactly the presets of the file's phdr, which
#     soundfont_survey (bench/survey/) reads on its own;
#   - one note of each of a spread of presets (eight melodic ones over the program range, 0:0
#     first where the file has it, key 60 on channel 1; the first kit of bank 128, key 38 on
#     channel 10) is rendered by `plughost render` (cubic interpolation, close to fluidsynth's
#     default fourth-order one) and by fluidsynth, both with reverb and chorus off (fluidsynth in 32-bit float:
#     some notes sit below 16-bit's last step, -93 dBFS, such as the "Expr." presets of
#     MuseScore_General_Lite, whose CC2 modulator takes 80 dB off at CC2 0), from a one-note MIDI
#     file that selects the bank and program on the note's channel;
#   - the two renders must agree in spectrum (correlation of the band levels over the held note,
#     >= 0.85, per channel) and, where the reference has a clear period, in pitch (within 1.5 %).
#     bench/survey/main.cpp, Spectrum.h and Pitch.h say how both are measured.
# A kit whose key 38 is silent in the reference (FluidR3_GS's SFX kit begins higher) is played at
# the next key that sounds, up to key 50.
#
# What the renders can still differ in: plughost render plays each zone of a note as its own voice
# with the SoundFont's generators and modulators (docs/general-midi.md), but without exclusive
# classes, reverb or chorus, and it ends a voice 96 dB below full scale. The thresholds are not
# widened for that; the per-note details show which notes it costs.
#
# Prints one line per file on stdout:
#   survey FILE presets=N notes=K spectrum_ok=A pitch_ok=B
# N: presets plughost listed; K: notes of the spread (a note whose render fails counts as failing
# both checks); A, B: notes that passed each check (a note without a clear period in the
# reference is not pitch-checked, so it does not count in B). Per-note details, with the cause of
# each failure, go to stderr. Exit status 1 when any check failed.
set -euo pipefail
named=() # the files named on the command line, as absolute paths before the cd below
for file in "$@"; do
    named+=("$(realpath -m "$file")")
done
cd "$(dirname "$0")/.."

scripts/deps.sh fluidsynth timgm6mb-soundfont fluid-soundfont-gm fluid-soundfont-gs \
    fluidr3mono-gm-soundfont csound-soundfont musescore-general-soundfont-small libbenchmark-dev \
    libfluidsynth-dev

build=${PLUGKIT_BENCH_BUILD:-build-bench} # the folder the benchmarks build in (Release)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLUGKIT_BUILD_BENCH=ON \
    -DPLUGKIT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target plughost zorsampler jqpolyglide jqvoicemute soundfont_survey \
    >/dev/null
plughost=$build/bin/plughost
survey=$build/bin/soundfont_survey

soundfonts=(
    /usr/share/sounds/sf2/TimGM6mb.sf2
    /usr/share/sounds/sf2/FluidR3_GM.sf2
    /usr/share/sounds/sf2/FluidR3_GS.sf2
    /usr/share/sounds/sf3/FluidR3Mono_GM.sf3
    /usr/share/sounds/sf2/sf_GMbank.sf2
    /usr/share/sounds/sf3/MuseScore_General_Lite.sf3
)
if ((${#named[@]})); then
    soundfonts=("${named[@]}")
fi
last_kit_key=50

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# Renders one note both ways and compares; prints the comparison line (or a failure line with
# spectrum_ok=0 pitch_ok=0 and its cause).
render_and_compare() { # <soundfont> <bank> <preset> <key> <channel>
    local sf=$1 bank=$2 preset=$3 key=$4 channel=$5
    "$survey" note-midi "$work/note.mid" "$channel" "$bank" "$preset" "$key"
    if ! "$plughost" render --sf2 "$sf" --midi "$work/note.mid" --bank "$bank" \
        --preset "$preset" --channel "$channel" --interp 4 --rate 44100 --no-reverb --no-chorus \
        -o "$work/ours.wav" \
        >"$work/ours.log" 2>&1; then
        echo "spectrum_ok=0 pitch_ok=0 cause=plughost render failed: $(tail -n 1 "$work/ours.log")"
        return
    fi
    if ! fluidsynth -ni -R 0 -C 0 -O float -F "$work/reference.wav" -r 44100 "$sf" "$work/note.mid" \
        >"$work/reference.log" 2>&1; then
        echo "spectrum_ok=0 pitch_ok=0 cause=fluidsynth failed: $(tail -n 1 "$work/reference.log")"
        return
    fi
    "$survey" compare "$work/ours.wav" "$work/reference.wav" ||
        echo "spectrum_ok=0 pitch_ok=0 cause=comparison failed"
}

survey_file() { # <soundfont>
    local sf=$1 listed=0 notes=0 spectrum_ok=0 pitch_ok=0
    local bank preset key channel result
    if ! "$plughost" sf2 "$sf" >"$work/listing.txt" 2>"$work/sf2.log"; then
        echo "$sf: plughost sf2 failed: $(tail -n 1 "$work/sf2.log")" >&2
    fi
    listed=$(wc -l <"$work/listing.txt")
    if ! "$survey" presets "$sf" "$work/listing.txt" 2>"$work/presets.log"; then
        status=1
    fi
    sed "s|^|$sf: |" "$work/presets.log" >&2

    "$survey" spread "$sf" >"$work/spread.txt"
    while read -r bank preset key channel; do
        result=$(render_and_compare "$sf" "$bank" "$preset" "$key" "$channel")
        while [[ $bank == 128 && $result == *"cause=reference silent"* && $key -lt $last_kit_key ]]
        do
            key=$((key + 1))
            result=$(render_and_compare "$sf" "$bank" "$preset" "$key" "$channel")
        done
        notes=$((notes + 1))
        [[ $result == *"spectrum_ok=1"* ]] && spectrum_ok=$((spectrum_ok + 1))
        [[ $result == *"pitch_ok=1"* ]] && pitch_ok=$((pitch_ok + 1))
        [[ $result == *"cause=-"* ]] || status=1
        echo "$sf: $bank:$preset key $key: $result" >&2
    done <"$work/spread.txt"
    echo "survey $sf presets=$listed notes=$notes spectrum_ok=$spectrum_ok pitch_ok=$pitch_ok"
}

for sf in "${soundfonts[@]}"; do
    survey_file "$sf"
done
exit $status
