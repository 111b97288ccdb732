# Checks the includes of one folder of core/ or app/ against the folders beneath it
# that it may use; run by kestrona_include_check (cmake/Helpers.cmake) on every
# build where a file of the folder changed.
#   cmake -DTREE=<core|app> -DKIND=<floors|rooms> -DFOLDER=<dir>
#         -DALLOWED=<folder,folder,...> -DFORBIDDEN=<top,top,...> -DSTAMP=<file>
#         -P CheckLayers.cmake
# A "TREE/<folder>/" header is allowed only when <folder> is in ALLOWED, a header
# directly in TREE/ never, and a header under one of the FORBIDDEN top folders never.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" allowed "${ALLOWED}")
string(REPLACE "," "|" forbidden "${FORBIDDEN}")
get_filename_component(own "${FOLDER}" NAME)
file(GLOB files "${FOLDER}/*.h" "${FOLDER}/*.cpp")
set(faults "")
foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    get_filename_component(name "${file}" NAME)
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(line MATCHES "\"${TREE}/([A-Za-z0-9_]+)/")
            set(folder "${CMAKE_MATCH_1}")
            if(NOT folder IN_LIST allowed)
                list(APPEND faults "${TREE}/${own}/${name}: ${line} (${TREE}/${own} may include only ${TREE}/{${ALLOWED}})")
            endif()
        elseif(line MATCHES "\"${TREE}/[^/\"]+\"")
            list(APPEND faults "${TREE}/${own}/${name}: ${line} (${TREE}/ holds no headers of its own)")
        elseif(forbidden AND line MATCHES "\"(${forbidden})/")
            list(APPEND faults "${TREE}/${own}/${name}: ${line} (${TREE} never includes ${CMAKE_MATCH_1}/)")
        endif()
    endforeach()
endforeach()
if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Include against the ${KIND} of ${TREE}/:\n  ${text}")
endif()
file(TOUCH "${STAMP}")
