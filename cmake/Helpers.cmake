# kestrona_warnings(TARGET [GCC/Clang flag...]): the project's warning level for the
# compiler in use (MSVC: /W4; GCC and Clang: -Wall -Wextra -Wconversion and the extra flags).
function(kestrona_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wconversion ${ARGN})
    endif()
endfunction()

# kestrona_folder_library(NAME DIR... [LINK deps...]): a static library of every
# .cpp in the given folders (an interface library while a folder is still empty).
function(kestrona_folder_library name)
    cmake_parse_arguments(ARG "" "" "DIRS;LINK" ${ARGN})
    set(sources "")
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB dir_sources CONFIGURE_DEPENDS "${dir}/*.cpp")
        list(APPEND sources ${dir_sources})
    endforeach()
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${ARG_LINK})
        kestrona_warnings(${name} -Wshadow)
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_LINK})
    endif()
endfunction()

# kestrona_core_layer(NAME DIR folder [LAYERS lower layers...] [LINK other libs...]):
# one floor of core/, a static library of the folder's .cpp files linked to the
# floors beneath it. Every build checks the folder's includes (cmake/CheckLayers.cmake):
# a "core/<folder>/" header is allowed only from this folder or a floor beneath it
# (directly or through another floor), and core never includes app/, cli/, tools/ or
# tests/. An include against the direction fails the build.
function(kestrona_core_layer name)
    cmake_parse_arguments(ARG "" "DIR" "LAYERS;LINK" ${ARGN})
    set(dir "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}")
    file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
    file(GLOB headers CONFIGURE_DEPENDS "${dir}/*.h")
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LAYERS} ${ARG_LINK})
    kestrona_warnings(${name} -Wshadow)

    set(folders ${ARG_DIR})
    foreach(layer IN LISTS ARG_LAYERS)
        get_property(below GLOBAL PROPERTY KESTRONA_LAYER_FOLDERS_${layer})
        list(APPEND folders ${below})
    endforeach()
    list(REMOVE_DUPLICATES folders)
    set_property(GLOBAL PROPERTY KESTRONA_LAYER_FOLDERS_${name} ${folders})

    string(REPLACE ";" "," allowed "${folders}")
    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${name}.layers")
    add_custom_command(OUTPUT "${stamp}"
        COMMAND ${CMAKE_COMMAND} "-DFOLDER=${dir}" "-DALLOWED=${allowed}" "-DSTAMP=${stamp}"
                -P "${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake"
        DEPENDS ${sources} ${headers} "${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake"
        COMMENT "Checking the includes of core/${ARG_DIR}"
        VERBATIM)
    add_custom_target(${name}_layers DEPENDS "${stamp}")
    add_dependencies(${name} ${name}_layers)
endfunction()

# kestrona_copy_starter_symbols(TARGET): the starter symbol library beside the
# executable after each build, as an installed copy has it. A build folder outside
# the source tree counts as installed and finds it there.
function(kestrona_copy_starter_symbols target)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_directory
                "${PROJECT_SOURCE_DIR}/samples/starter-symbols"
                "$<TARGET_FILE_DIR:${target}>/samples/starter-symbols"
        VERBATIM)
endfunction()
