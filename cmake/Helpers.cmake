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

# kestrona_include_check(TARGET TREE tree KIND word DIR folder LOWER targets...
#                        FORBIDDEN top folders...): the include check of one folder of
# core/ or app/ (cmake/CheckLayers.cmake), run before TARGET builds whenever a file of
# the folder changed. The folder may include its own headers and those of the folders
# of LOWER, directly or through the folders beneath them; an include against the
# direction fails the build with the offending line.
function(kestrona_include_check target)
    cmake_parse_arguments(ARG "" "TREE;KIND;DIR" "LOWER;FORBIDDEN" ${ARGN})
    get_filename_component(dir "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}" ABSOLUTE)
    get_filename_component(own "${dir}" NAME)
    file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
    file(GLOB headers CONFIGURE_DEPENDS "${dir}/*.h")
    set(folders ${own})
    foreach(lower IN LISTS ARG_LOWER)
        get_property(below GLOBAL PROPERTY KESTRONA_LAYER_FOLDERS_${lower})
        list(APPEND folders ${below})
    endforeach()
    list(REMOVE_DUPLICATES folders)
    set_property(GLOBAL PROPERTY KESTRONA_LAYER_FOLDERS_${target} ${folders})

    string(REPLACE ";" "," allowed "${folders}")
    string(REPLACE ";" "," forbidden "${ARG_FORBIDDEN}")
    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.layers")
    add_custom_command(OUTPUT "${stamp}"
        COMMAND ${CMAKE_COMMAND} "-DTREE=${ARG_TREE}" "-DKIND=${ARG_KIND}" "-DFOLDER=${dir}"
                "-DALLOWED=${allowed}" "-DFORBIDDEN=${forbidden}" "-DSTAMP=${stamp}"
                -P "${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake"
        DEPENDS ${sources} ${headers} "${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake"
        COMMENT "Checking the includes of ${ARG_TREE}/${own}"
        VERBATIM)
    add_custom_target(${target}_layers DEPENDS "${stamp}")
    add_dependencies(${target} ${target}_layers)
endfunction()

# kestrona_core_layer(NAME DIR folder [LAYERS lower layers...] [LINK other libs...]):
# one floor of core/, a static library of the folder's .cpp files linked to the
# floors beneath it. Every build checks the folder's includes (kestrona_include_check):
# a "core/<folder>/" header is allowed only from this folder or a floor beneath it
# (directly or through another floor), and core never includes app/, cli/, tools/ or
# tests/. An include against the direction fails the build.
function(kestrona_core_layer name)
    cmake_parse_arguments(ARG "" "DIR" "LAYERS;LINK" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp")
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LAYERS} ${ARG_LINK})
    kestrona_warnings(${name} -Wshadow)
    kestrona_include_check(${name} TREE core KIND floors DIR ${ARG_DIR} LOWER ${ARG_LAYERS}
                           FORBIDDEN app cli tools tests bench)
endfunction()

# kestrona_app_room(NAME DIR folder [ROOMS lower rooms...] [LINK other libs...]
#                   [WARNINGS extra flags...] [EXCLUDE file names...]): one room of
# app/, a static library of the folder's files (but EXCLUDE) linked to the rooms
# beneath it. Every build checks the folder's
# includes the way the floors of core/ are checked: an "app/<room>/" header is
# allowed only from this room or a room beneath it, and app never includes cli/,
# tools/, tests/ or bench/. core/ headers are open to every room.
function(kestrona_app_room name)
    cmake_parse_arguments(ARG "" "DIR" "ROOMS;LINK;WARNINGS;EXCLUDE" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp")
    file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.h")
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "/${excluded}$")
    endforeach()
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_ROOMS} ${ARG_LINK})
    kestrona_warnings(${name} ${ARG_WARNINGS})
    kestrona_include_check(${name} TREE app KIND rooms DIR ${ARG_DIR} LOWER ${ARG_ROOMS}
                           FORBIDDEN cli tools tests bench)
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
