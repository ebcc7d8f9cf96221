#!/usr/bin/env bash
# The main job: installs what is missing, builds the plug-ins and plughost, then renders the
# built-in tune (three channels, drums on channel 10) through the modules (per channel a sample
# loader, the polyphony control, sample players, voice mutes) with the demo SoundFont to demo.wav,
# draws demo.png (both channels' waveforms and a spectrogram, with time, frequency and dB scales)
# and prints each channel's line and the summary. The files land in the folder it is called from.
set -euo pipefail
here=$PWD
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target plughost zorsampler jqpolyglide jqvoicemute \
    demo_soundfont >/dev/null

build/bin/plughost render -o "$here/demo.wav" --plot "$here/demo.png"
echo "wrote $here/demo.wav and $here/demo.png"
