# How the project's targets are put together: warnings, include paths, libraries of a folder.

# Warnings, and warnings as errors with PLUGKIT_WERROR, for every target of ours (linked PRIVATE:
# code from elsewhere, such as the Ogg Vorbis decoder, keeps its own rules).
add_library(plugkit_warnings INTERFACE)
target_compile_options(plugkit_warnings INTERFACE -Wall -Wextra
                       $<$<BOOL:${PLUGKIT_WERROR}>:-Werror>)
if(WIN32 OR CMAKE_SIZEOF_VOID_P EQUAL 4)
    # GCC 12 reports a false -Wrestrict inside std::string at -O3 (GCC bug 105329), in the mingw-w64
    # builds and in the 32-bit Linux build.
    target_compile_options(plugkit_warnings INTERFACE -Wno-restrict)
endif()

# plugkit_expose(<target> <PUBLIC|PRIVATE|INTERFACE> <path>...)
#
# Everything includes from the project root ("sdk3/MpBase.h"), but a target sees only the paths
# exposed to it: each target has a folder of its own in the build tree that links to the given
# folders or single headers (relative to the project root), and that folder is its include path.
# A source that includes another library's sources without linking that library fails to build.
# PUBLIC and INTERFACE pass the paths on to whatever links the target.
function(plugkit_expose target scope)
    set(view ${CMAKE_BINARY_DIR}/include-views/${target})
    foreach(path IN LISTS ARGN)
        if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
            message(FATAL_ERROR "plugkit_expose(${target}): no ${path} in the project")
        endif()
        get_filename_component(parent ${view}/${path} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        if(NOT IS_SYMLINK ${view}/${path})
            file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${view}/${path} SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${target} ${scope} ${view})
endfunction()

# plugkit_library(<name> <dir>...): a static library of every .cpp in the given folders (relative
# to the current source dir), with the project's warnings.
function(plugkit_library name)
    set(sources "")
    foreach(dir IN LISTS ARGN)
        file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
        list(APPEND sources ${found})
    endforeach()
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PRIVATE plugkit_warnings)
endfunction()
