# plugkit_add_plugin(NAME <name> SOURCES ... LINK ... EXPORTS sym... [DESCRIPTIONS m1.json ...])
# (the plug-in's own folder is its include path: plugkit_expose in the caller)
#
# Builds a host plug-in as a loadable module named exactly <name>.so (no "lib" prefix) in
# ${PLUGKIT_PLUGIN_DIR}. Only the listed entry points are exported (linker version script), so the
# export table holds nothing else of ours. The module descriptions (one JSON object per module, see
# docs/module-descriptions.md) are merged into <name>.json beside the library.
function(plugkit_add_plugin)
    cmake_parse_arguments(P "" "NAME" "SOURCES;LINK;EXPORTS;DESCRIPTIONS" ${ARGN})
    add_library(${P_NAME} MODULE ${P_SOURCES})
    target_link_libraries(${P_NAME} PRIVATE ${P_LINK} plugkit_warnings)
    set_target_properties(${P_NAME} PROPERTIES
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${PLUGKIT_PLUGIN_DIR})
    if(NOT WIN32)
        set(script ${CMAKE_CURRENT_BINARY_DIR}/${P_NAME}.exports.map)
        list(JOIN P_EXPORTS "; " syms)
        file(WRITE ${script} "{ global: ${syms}; local: *; };\n")
        target_link_options(${P_NAME} PRIVATE "-Wl,--version-script=${script}" "-Wl,--no-undefined")
        # The entry points live in the framework's static library, and the plug-in's own code
        # never calls them: ask the linker to pull them in.
        foreach(sym IN LISTS P_EXPORTS)
            target_link_options(${P_NAME} PRIVATE "-Wl,--undefined=${sym}")
        endforeach()
        set_property(TARGET ${P_NAME} APPEND PROPERTY LINK_DEPENDS ${script})
    else()
        target_link_options(${P_NAME} PRIVATE -static-libgcc -static-libstdc++ -Wl,--kill-at)
        set_target_properties(${P_NAME} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PLUGKIT_PLUGIN_DIR})
    endif()
    set(out ${PLUGKIT_PLUGIN_DIR}/${P_NAME}.json)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DPLUGIN=${P_NAME} "-DFRAGMENTS=${P_DESCRIPTIONS}"
                -P ${PROJECT_SOURCE_DIR}/cmake/MergeDescriptions.cmake
        DEPENDS ${P_DESCRIPTIONS} ${PROJECT_SOURCE_DIR}/cmake/MergeDescriptions.cmake
        VERBATIM)
    add_custom_target(${P_NAME}_description ALL DEPENDS ${out})
    add_dependencies(${P_NAME} ${P_NAME}_description)
endfunction()
