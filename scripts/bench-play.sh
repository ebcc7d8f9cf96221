#!/usr/bin/env bash
# The live benchmark. Starts a JACK server of its own (jackd on the dummy backend, 44100 Hz,
# 128 frames) and plays the densest of the bench songs (tttheme2 of openttd-openmsx: 4056 notes in
# 103 s, 39 a second; the next, boogi_marabi, 31) with TimGM6mb for 20 s, alternately with
# `plughost play --midi` and with `fluidsynth -a jack -ni -R 0 -C 0`, ROUNDS times each (default
# 2). While each plays, jack_cpu_load samples the DSP load the server reports (the first 3 s,
# the SoundFont's loading and the client's start, are left out), and the server's own xrun lines
# are counted. Prints:
#   play_load ours=X fluidsynth=Y xruns_ours=N xruns_fluidsynth=M
# X and Y: mean DSP load in percent. Targets: X <= 0.5 Y, N <= M (this shared machine's dummy
# backend reports some xruns under load for any client; what counts is that ours has no more).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh openttd-openmsx fluidsynth timgm6mb-soundfont jackd2 libjack-jackd2-dev

build=${PLUGKIT_BENCH_BUILD:-build-bench} # the folder the benchmarks build in
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLUGKIT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target plughost zorsampler jqpolyglide jqvoicemute >/dev/null
plughost=$build/bin/plughost
sf2=/usr/share/sounds/sf2/TimGM6mb.sf2
song=/usr/share/games/openttd/baseset/openmsx/tttheme2.mid
rounds=${ROUNDS:-2}
seconds=20
settle=3

work=$(mktemp -d)
server=plugkit_bench_play_$$
jackd --no-realtime -n "$server" -d dummy -r 44100 -p 128 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
trap 'kill "$jackd_pid" 2>/dev/null; wait "$jackd_pid" 2>/dev/null; rm -rf "$work"' EXIT
export JACK_DEFAULT_SERVER=$server
for _ in $(seq 100); do
    if jack_lsp >/dev/null 2>&1; then break; fi
    sleep 0.1
done
jack_lsp >/dev/null 2>&1 || { echo "bench-play: jackd did not start" >&2; exit 1; }

# One run: the player's command for $seconds s; appends "load xruns" to $work/$1.
measure() {
    local name=$1
    shift
    local before
    before=$(grep -c XRun "$work/jackd.log" || true)
    timeout -k 3 -s INT "$seconds" "$@" >/dev/null 2>&1 &
    local player=$!
    sleep "$settle"
    timeout -k 2 $((seconds - settle - 1)) jack_cpu_load 2>/dev/null >"$work/load.txt" || true
    wait "$player" || true
    local after
    after=$(grep -c XRun "$work/jackd.log" || true)
    local load
    load=$(awk '/DSP load/ { s += $4; n++ } END { if (n) printf "%.3f", s / n; else print "nan" }' \
        "$work/load.txt")
    echo "$load $((after - before))" >>"$work/$name"
    echo "play_load $name round: load $load %, xruns $((after - before))" >&2
}

for _ in $(seq "$rounds"); do
    measure ours "$plughost" play --sf2 "$sf2" --midi "$song" --server "$server"
    measure fluidsynth fluidsynth -a jack -o "audio.jack.server=$server" -ni -R 0 -C 0 "$sf2" "$song"
done

mean() { awk '{ s += $1; n++ } END { printf "%.2f", s / n }' "$work/$1"; }
sum() { awk '{ s += $2 } END { print s }' "$work/$1"; }
echo "play_load ours=$(mean ours) fluidsynth=$(mean fluidsynth) xruns_ours=$(sum ours)" \
    "xruns_fluidsynth=$(sum fluidsynth)"
