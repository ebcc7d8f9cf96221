#!/usr/bin/env bash
# Cross-builds the four plug-ins for Windows with mingw-w64:
#   build-win32/plugins/*.dll  32-bit, the deliverable (with the description files beside them)
#   build-win64/plugins/*.dll  64-bit, the build the Windows test run loads under wine
# then checks every DLL: its machine type, its exports (exactly the entry points, undecorated) and
# its imports (Windows system DLLs only).
#
# Usage: scripts/cross.sh [--tests]
#   --tests  also builds the host library and the test programs in build-win64
set -euo pipefail
cd "$(dirname "$0")/.."

tests=OFF
if [[ ${1:-} == --tests ]]; then tests=ON; fi

packages=(cmake ninja-build g++-mingw-w64-i686 g++-mingw-w64-x86-64 nlohmann-json3-dev)
if [[ $tests == ON ]]; then packages+=(googletest); fi
scripts/deps.sh "${packages[@]}"

plugins=(zorsampler qoguitools jqpolyglide jqvoicemute)

build() { # build <dir> <toolchain> <tests ON|OFF> <targets...>
    local dir=$1 toolchain=$2 with_tests=$3
    shift 3
    cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DPLUGKIT_WERROR=ON -DPLUGKIT_BUILD_TESTS="$with_tests" \
        >/dev/null
    cmake --build "$dir" -j2 --target "$@"
}

start=$SECONDS
build build-win32 mingw-i686.cmake OFF "${plugins[@]}"
if [[ $tests == ON ]]; then
    build build-win64 mingw-x86_64.cmake ON all
else
    build build-win64 mingw-x86_64.cmake OFF "${plugins[@]}"
fi
echo "cross build: $((SECONDS - start)) s"

# Windows system DLLs a plug-in may import; anything else (a compiler runtime DLL above all)
# would have to be shipped with it.
system_dlls='^(kernel32|user32|gdi32|gdiplus|shell32|advapi32|ole32|msvcrt|ws2_32)\.dll$'

check() { # check <dir> <objdump> <file type> <plugin> <exports...>
    local dir=$1 objdump=$2 type=$3 plugin=$4
    shift 4
    local dll=$dir/plugins/$plugin.dll
    local ok=1
    file "$dll" | grep -q "$type" || { echo "$dll: not $type"; ok=0; }
    local exports
    exports=$("$objdump" -p "$dll" | awk '/\[Ordinal\/Name Pointer\] Table/ {t=1; next}
                                           t && /^[ \t]*\[/ {print $NF; next} t {t=0}' | sort | xargs)
    local want
    want=$(printf '%s\n' "$@" | sort | xargs)
    [[ $exports == "$want" ]] || { echo "$dll: exports '$exports', want '$want'"; ok=0; }
    local dll_name
    for dll_name in $("$objdump" -p "$dll" | awk '/DLL Name:/ {print tolower($3)}'); do
        [[ $dll_name =~ $system_dlls ]] || { echo "$dll: imports $dll_name"; ok=0; }
    done
    [[ -f $dir/plugins/$plugin.json || $plugin == jq* ]] ||
        { echo "$dir/plugins/$plugin.json missing"; ok=0; }
    ((ok)) && echo "ok: $dll ($type; exports $want)"
    ((ok))
}

status=0
for pair in "build-win32 i686-w64-mingw32-objdump PE32 executable" \
            "build-win64 x86_64-w64-mingw32-objdump PE32+ executable"; do
    read -r dir objdump type <<<"$pair"
    check "$dir" "$objdump" "$type" zorsampler MP_GetFactory || status=1
    check "$dir" "$objdump" "$type" qoguitools MP_GetFactory || status=1
    check "$dir" "$objdump" "$type" jqpolyglide getModuleProperties makeModule || status=1
    check "$dir" "$objdump" "$type" jqvoicemute getModuleProperties makeModule || status=1
done
exit $status
