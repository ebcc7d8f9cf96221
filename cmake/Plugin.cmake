# plugkit_add_plugin(NAME <name> SOURCES ... LINK ... EXPORTS sym... [DESCRIPTIONS m1.json ...])
#
# Builds a host plug-in as a loadable module named exactly <name>.so (no "lib" prefix) in
# ${PLUGKIT_PLUGIN_DIR}. Only the listed entry points are exported (linker version script), so the
# export table holds nothing else of ours. The module descriptions (one JSON object per module, see
# docs/module-descriptions.md) are merged into <name>.json beside the library.
function(plugkit_add_plugin)
    cmake_parse_arguments(P "" "NAME" "SOURCES;LINK;EXPORTS;DESCRIPTIONS" ${ARGN})
    if(NOT P_SOURCES)
        # Until its modules exist a plug-in holds only its framework (the entry points come from
        # the framework's library); the target needs at least one source of its own.
        set(P_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/${P_NAME}_framework_only.cpp)
        file(WRITE ${P_SOURCES} "// ${P_NAME} has no modules yet.\n")
    endif()
    add_library(${P_NAME} MODULE ${P_SOURCES})
    target_link_libraries(${P_NAME} PRIVATE ${P_LINK})
    set_target_properties(${P_NAME} PROPERTIES
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${PLUGKIT_PLUGIN_DIR})
    if(NOT WIN32)
        set(script ${CMAKE_CURRENT_BINARY_DIR}/${P_NAME}.exports.map)
        list(JOIN P_EXPORTS "; " syms)
        file(WRITE ${script} "{ global: ${syms}; local: *; };\n")
        target_link_options(${P_NAME} PRIVATE "-Wl,--version-script=${script}" "-Wl,--no-undefined")
        # The entry points live in the framework's static library; nothing in a plug-in that has
        # no modules yet refers to them, so ask the linker to pull them in.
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

# plugkit_library(<name> <dir>...): a static library of every .cpp in the given folders (relative
# to the current source dir), or an INTERFACE library while a folder holds no sources yet.
function(plugkit_library name)
    set(sources "")
    foreach(dir IN LISTS ARGN)
        file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
        list(APPEND sources ${found})
    endforeach()
    if(sources)
        add_library(${name} STATIC ${sources})
    else()
        add_library(${name} INTERFACE)
    endif()
endfunction()

# plugkit_split_sources(<core_var> <module_var> <module file names>...): every .cpp of the current
# source dir, split into module sources (they register with the factory from static initialisers,
# so they must be linked into the plug-in itself) and the rest (a static library tests can reach).
function(plugkit_split_sources core_var module_var)
    file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    set(core "")
    set(modules "")
    foreach(f IN LISTS all)
        get_filename_component(n ${f} NAME)
        if(n IN_LIST ARGN)
            list(APPEND modules ${f})
        else()
            list(APPEND core ${f})
        endif()
    endforeach()
    set(${core_var} ${core} PARENT_SCOPE)
    set(${module_var} ${modules} PARENT_SCOPE)
endfunction()
