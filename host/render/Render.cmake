# plughost render: the WAV writer (libsndfile) and the plot (Cairo) are a library of their own,
# built where those exist (not in the Windows cross builds, which leave the command out), and the
# demo SoundFont is generated at build time with the project's SoundFont writer.
if(NOT WIN32)
    plugkit_library(plughost_render_output render/output)
    target_link_libraries(plughost_render_output PUBLIC plughost_lib PkgConfig::SNDFILE
                                                        PkgConfig::CAIRO PkgConfig::FONTCONFIG)
    target_link_libraries(plughost PRIVATE plughost_render_output)
else()
    set_source_files_properties(cli/CommandRender.cpp cli/CommandExtract.cpp
                                PROPERTIES HEADER_FILE_ONLY ON)
endif()

# A cross build with an emulator (the 32-bit Linux build) runs the generator under it.
if(NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR)
    add_executable(make_demo_soundfont render/demo/MakeDemoSoundfont.cpp)
    target_link_libraries(make_demo_soundfont PRIVATE plughost_lib sf2_writer plugkit_warnings)
    set_target_properties(make_demo_soundfont PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set(PLUGKIT_DEMO_SOUNDFONT ${CMAKE_BINARY_DIR}/share/plugkit/demo.sf2
        CACHE INTERNAL "the SoundFont plughost render plays by default")
    set(PLUGKIT_DEMO_KIT ${CMAKE_BINARY_DIR}/share/plugkit/demo-kit.sf2
        CACHE INTERNAL "the drum kit plughost render stacks over the demo SoundFont by default")
    add_custom_command(OUTPUT ${PLUGKIT_DEMO_SOUNDFONT} ${PLUGKIT_DEMO_KIT}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/plugkit
        COMMAND make_demo_soundfont ${PLUGKIT_DEMO_SOUNDFONT} ${PLUGKIT_DEMO_KIT}
        DEPENDS make_demo_soundfont
        VERBATIM)
    add_custom_target(demo_soundfont ALL DEPENDS ${PLUGKIT_DEMO_SOUNDFONT} ${PLUGKIT_DEMO_KIT})
    add_dependencies(plughost demo_soundfont)
endif()
