#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, if any is missing.
# Usage: scripts/deps.sh [extra packages...]
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    libgtest-dev libgmock-dev
    nlohmann-json3-dev libglib2.0-dev libcairo2-dev libfontconfig-dev libsndfile1-dev libstb-dev
    timgm6mb-soundfont openttd-openmsx
    # plughost play (a JACK client) and its tests, which start their own jackd on the dummy
    # backend
    jackd2 libjack-jackd2-dev
    "$@"
)

# Whether package $1 is installed for this machine's own architecture: a name without one means
# the native package (an installed libcairo2-dev:i386 is not libcairo2-dev), or else one built
# for every architecture (Architecture: all, as the SoundFonts and header-only libraries are). A
# name with its architecture ("libgtest-dev:i386") is asked for as given.
native=$(dpkg --print-architecture)
installed() {
    local status
    if [[ $1 == *:* ]]; then
        status=$(dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null || true)
        grep -qx "install ok installed" <<<"$status"
    else
        status=$(dpkg-query -W -f='${Status}\n' "$1:$native" 2>/dev/null || true)
        grep -qx "install ok installed" <<<"$status" && return 0
        status=$(dpkg-query -W -f='${Status} ${Architecture}\n' "$1" 2>/dev/null || true)
        grep -qx "install ok installed all" <<<"$status"
    fi
}

missing=()
for p in "${packages[@]}"; do
    if ! installed "$p"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    sudo_cmd=()
    if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi
