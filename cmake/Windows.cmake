# Windows builds (cross-compiled with mingw-w64, see cmake/mingw-*.cmake and scripts/cross.sh).
#
# Everything is linked with the compiler's own runtime libraries statically (libgcc, libstdc++,
# winpthread), so the plug-ins, the host and the test programs need only Windows system DLLs.
# The two header-only or source-only dependencies come from Debian's Linux packages without
# letting the Linux system headers into the Windows build:
#  - nlohmann-json: only its own include folder is made visible (through a link in the build tree);
#  - GoogleTest: built from /usr/src/googletest with the cross compiler.
add_link_options(-static)
# M_PI and friends, which glibc offers by default.
add_compile_definitions(_USE_MATH_DEFINES)

# nlohmann_json::nlohmann_json, with an include folder that holds nothing but nlohmann/.
if(NOT TARGET nlohmann_json::nlohmann_json)
    set(json_root ${CMAKE_BINARY_DIR}/cross-include)
    if(NOT EXISTS ${json_root}/nlohmann)
        file(MAKE_DIRECTORY ${json_root})
        file(CREATE_LINK /usr/include/nlohmann ${json_root}/nlohmann SYMBOLIC)
    endif()
    set(json_config ${CMAKE_BINARY_DIR}/cross-config/nlohmann_json)
    file(WRITE ${json_config}/nlohmann_jsonConfig.cmake
         "add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)\n"
         "set_target_properties(nlohmann_json::nlohmann_json PROPERTIES\n"
         "    INTERFACE_INCLUDE_DIRECTORIES ${json_root})\n")
    file(WRITE ${json_config}/nlohmann_jsonConfigVersion.cmake
         "set(PACKAGE_VERSION 3.11)\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
    set(nlohmann_json_DIR ${json_config} CACHE PATH "" FORCE)
endif()

# GoogleTest from source; find_package(GTest) then finds these targets through a small config.
if(PLUGKIT_BUILD_TESTS AND NOT TARGET GTest::gtest)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    # GoogleTest's own sources are not held to our warning rules (plugkit_warnings is ours alone).
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    set(gtest_config ${CMAKE_BINARY_DIR}/cross-config/GTest)
    file(WRITE ${gtest_config}/GTestConfig.cmake "# the targets come from the source build\n")
    set(GTest_DIR ${gtest_config} CACHE PATH "" FORCE)
    # Test programs are listed when they run, not at build time (they need wine to run at all).
    set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()
