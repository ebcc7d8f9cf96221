# The fuzz build (PLUGKIT_BUILD_FUZZ): every library and plug-in is compiled with coverage for
# libFuzzer, AddressSanitizer and UBSan, so a fault anywhere under a target stops the run. UBSan
# aborts instead of reporting and carrying on, which makes every undefined operation a finding.
# The fuzz targets themselves link libFuzzer's main (fuzz/CMakeLists.txt).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PLUGKIT_BUILD_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
