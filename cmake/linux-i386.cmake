# 32-bit Linux build on an x86_64 Debian machine: g++-multilib (-m32) against the i386 multiarch
# -dev packages, every program run under qemu-i386 (the tests through CTest, the build's own
# generator of the demo SoundFont). It exercises the interfaces' records at the pointer width of
# the Windows host, which otherwise only the static asserts check. scripts/test-i386.sh installs
# what it needs and runs it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
# Floats use SSE2 registers as in the 32-bit Windows build (cmake/mingw-i686.cmake): x87 would round
# single-precision arithmetic differently from every other target.
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse -mstackrealign")

# The i386 libraries and their pkg-config files; programs (pkg-config itself) are the machine's.
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# The i386 loader and libraries live in the machine's own tree (multiarch), so qemu-i386 reads them
# from /. By its full path: the tests start plughost through it, some with posix_spawn, which does
# not search PATH.
find_program(PLUGKIT_QEMU_I386 qemu-i386 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PLUGKIT_QEMU_I386} -L /)
