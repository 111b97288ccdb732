# Third-party dependencies, all from Debian 12 packages.
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_package(pugixml REQUIRED)

# MuPDF ships static archives; its .pc file reports a stale version, so only the
# link line is taken from it.
execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --static --libs mupdf
                OUTPUT_VARIABLE MUPDF_LIBS OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE MUPDF_PC_RESULT)
if(NOT MUPDF_PC_RESULT EQUAL 0)
    message(FATAL_ERROR "MuPDF (libmupdf-dev) not found")
endif()
separate_arguments(MUPDF_LIBS UNIX_COMMAND "${MUPDF_LIBS}")
find_package(Threads REQUIRED)
add_library(mupdf_static INTERFACE)
target_link_libraries(mupdf_static INTERFACE ${MUPDF_LIBS} harfbuzz freetype Threads::Threads)

if(KESTRONA_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()
if(KESTRONA_BUILD_BENCH)
    find_package(benchmark REQUIRED)
endif()
if(KESTRONA_BUILD_APP)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Svg Test)
endif()
