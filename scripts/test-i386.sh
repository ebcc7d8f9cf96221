#!/usr/bin/env bash
# The 32-bit Linux test run: builds the four plug-ins, plughost and the test programs with -m32
# (cmake/linux-i386.cmake) in build-i386 and runs the test programs under qemu-i386 through CTest,
# so the plug-ins' records cross the interfaces at the width of the Windows host. Installs what it
# needs: the i386 architecture, qemu-user, g++-multilib and the i386 -dev packages of the
# libraries the host and the tests link. Ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386 # deps.sh runs apt-get update before installing
fi
start=$SECONDS
scripts/deps.sh qemu-user g++-multilib libgtest-dev:i386 libgmock-dev:i386 libglib2.0-dev:i386 \
    libcairo2-dev:i386 libfontconfig-dev:i386 libsndfile1-dev:i386
installed=$SECONDS

build=build-i386
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake \
    -DCMAKE_BUILD_TYPE=Release -DPLUGKIT_WERROR=ON >/dev/null
cmake --build "$build" -j2
built=$SECONDS

for binary in "$build"/plugins/*.so "$build"/bin/plughost; do
    file -L "$binary" | grep -q "ELF 32-bit LSB .* Intel 80386" ||
        { echo "$binary is not a 32-bit x86 ELF file: $(file -L "$binary")"; exit 1; }
done
file -L "$build/plugins/zorsampler.so"

status=0
ctest --test-dir "$build" -j2 --output-on-failure || status=1
echo "i386: packages $((installed - start)) s, build $((built - installed)) s," \
    "qemu-i386 run $((SECONDS - built)) s"
exit $status
