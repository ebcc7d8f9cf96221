# plughost render: the WAV writer (libsndfile) and the plot (Cairo) are a library of their own,
# built where those exist (not in the Windows cross builds, which leave the command out), and the
# demo SoundFont is generated at build time with the project's SoundFont writer.
if(NOT WIN32)
    pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
    file(GLOB render_output CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/render/output/*.cpp)
    add_library(plughost_render_output STATIC ${render_output})
    target_link_libraries(plughost_render_output PUBLIC PkgConfig::SNDFILE PkgConfig::CAIRO)
    if(TARGET plughost)
        target_link_libraries(plughost PRIVATE plughost_render_output)
    endif()
else()
    set_source_files_properties(cli/CommandRender.cpp cli/CommandExtract.cpp
                                PROPERTIES HEADER_FILE_ONLY ON)
endif()

if(NOT CMAKE_CROSSCOMPILING)
    add_executable(make_demo_soundfont render/demo/MakeDemoSoundfont.cpp
                                       ${PROJECT_SOURCE_DIR}/tests/support/SoundfontWriter.cpp)
    set_target_properties(make_demo_soundfont PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set(PLUGKIT_DEMO_SOUNDFONT ${CMAKE_BINARY_DIR}/share/plugkit/demo.sf2
        CACHE INTERNAL "the SoundFont plughost render plays by default")
    add_custom_command(OUTPUT ${PLUGKIT_DEMO_SOUNDFONT}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/plugkit
        COMMAND make_demo_soundfont ${PLUGKIT_DEMO_SOUNDFONT}
        DEPENDS make_demo_soundfont
        VERBATIM)
    add_custom_target(demo_soundfont ALL DEPENDS ${PLUGKIT_DEMO_SOUNDFONT})
    if(TARGET plughost)
        add_dependencies(plughost demo_soundfont)
    endif()
endif()
