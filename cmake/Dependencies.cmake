# Third-party dependencies. On Debian 12 they come from the distribution's packages
# (pkg-config for MuPDF and libzip); elsewhere (vcpkg on Windows, a cross-built
# prefix for mingw-w64) from CMake package configurations or plain library files.
# Every route ends in the same targets: mupdf_static and kestrona_libzip.
find_package(nlohmann_json 3.10 REQUIRED)
find_package(pugixml REQUIRED)
find_package(Threads REQUIRED)

# pkg-config only describes the host, so it is not asked when cross-compiling, nor
# with MSVC (a pkg-config found on PATH there belongs to some other toolchain).
if(NOT CMAKE_CROSSCOMPILING AND NOT MSVC)
    find_package(PkgConfig QUIET)
endif()

# --- libzip ---------------------------------------------------------------------
add_library(kestrona_libzip INTERFACE)
if(PKG_CONFIG_FOUND)
    pkg_check_modules(LIBZIP QUIET IMPORTED_TARGET libzip)
endif()
if(TARGET PkgConfig::LIBZIP)
    target_link_libraries(kestrona_libzip INTERFACE PkgConfig::LIBZIP)
else()
    # libzip's own configuration (vcpkg, or libzip built with CMake).
    find_package(libzip CONFIG REQUIRED)
    target_link_libraries(kestrona_libzip INTERFACE libzip::zip)
endif()

# --- MuPDF ----------------------------------------------------------------------
add_library(mupdf_static INTERFACE)
set(KESTRONA_MUPDF_FOUND OFF)
if(PKG_CONFIG_FOUND)
    # Debian ships static archives; its .pc file reports a stale version, so only
    # the link line is taken from it.
    execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --static --libs mupdf
                    OUTPUT_VARIABLE MUPDF_LIBS OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE MUPDF_PC_RESULT ERROR_QUIET)
    if(MUPDF_PC_RESULT EQUAL 0)
        separate_arguments(MUPDF_LIBS UNIX_COMMAND "${MUPDF_LIBS}")
        target_link_libraries(mupdf_static INTERFACE ${MUPDF_LIBS} harfbuzz freetype Threads::Threads)
        set(KESTRONA_MUPDF_FOUND ON)
        set(KESTRONA_MUPDF_ROUTE "pkg-config")
    endif()
endif()
if(NOT KESTRONA_MUPDF_FOUND)
    # vcpkg's port "libmupdf".
    find_package(unofficial-libmupdf CONFIG QUIET)
    if(TARGET unofficial::libmupdf::libmupdf)
        target_link_libraries(mupdf_static INTERFACE unofficial::libmupdf::libmupdf Threads::Threads)
        set(KESTRONA_MUPDF_FOUND ON)
        set(KESTRONA_MUPDF_ROUTE "unofficial-libmupdf")
    endif()
endif()
if(NOT KESTRONA_MUPDF_FOUND)
    # MuPDF built with its own Makefile: libmupdf plus libmupdf-third (the bundled
    # libraries), with JPEG and zlib from outside.
    find_path(MUPDF_INCLUDE_DIR mupdf/fitz.h)
    find_library(MUPDF_LIBRARY NAMES mupdf libmupdf)
    find_library(MUPDF_THIRD_LIBRARY NAMES mupdf-third libmupdf-third)
    find_package(JPEG QUIET)
    find_package(ZLIB QUIET)
    if(MUPDF_INCLUDE_DIR AND MUPDF_LIBRARY)
        target_include_directories(mupdf_static INTERFACE ${MUPDF_INCLUDE_DIR})
        target_link_libraries(mupdf_static INTERFACE ${MUPDF_LIBRARY})
        if(MUPDF_THIRD_LIBRARY)
            target_link_libraries(mupdf_static INTERFACE ${MUPDF_THIRD_LIBRARY})
        endif()
        if(JPEG_FOUND)
            target_link_libraries(mupdf_static INTERFACE JPEG::JPEG)
        endif()
        if(ZLIB_FOUND)
            target_link_libraries(mupdf_static INTERFACE ZLIB::ZLIB)
        endif()
        target_link_libraries(mupdf_static INTERFACE Threads::Threads)
        set(KESTRONA_MUPDF_FOUND ON)
        set(KESTRONA_MUPDF_ROUTE "${MUPDF_LIBRARY}")
    endif()
endif()
if(NOT KESTRONA_MUPDF_FOUND)
    message(FATAL_ERROR "MuPDF not found: install libmupdf-dev (Debian), the vcpkg port libmupdf, "
                        "or point CMAKE_PREFIX_PATH at a MuPDF build")
endif()
message(STATUS "MuPDF: ${KESTRONA_MUPDF_ROUTE}")

if(KESTRONA_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()
if(KESTRONA_BUILD_BENCH)
    find_package(benchmark REQUIRED)
endif()
if(KESTRONA_BUILD_APP)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Svg Test)
endif()

# --- Tesseract (optional) ----------------------------------------------------------
# The image reading of boxes without a text layer (core/ocr). Without it core/ocr
# builds its "not available" side and such boxes read as before.
option(KESTRONA_OCR "Read boxes without a text layer with Tesseract when it is found" ON)
add_library(kestrona_tesseract INTERFACE)
set(KESTRONA_TESSERACT_FOUND OFF)
set(tesseract_target "")
if(KESTRONA_OCR AND PKG_CONFIG_FOUND)
    pkg_check_modules(TESSERACT QUIET IMPORTED_TARGET tesseract>=5)
    if(TARGET PkgConfig::TESSERACT)
        set(tesseract_target PkgConfig::TESSERACT)
    endif()
endif()
if(KESTRONA_OCR AND NOT tesseract_target)
    # Tesseract's own configuration (vcpkg, or Tesseract built with CMake).
    find_package(Tesseract 5 CONFIG QUIET)
    if(TARGET Tesseract::libtesseract)
        set(tesseract_target Tesseract::libtesseract)
    endif()
endif()
if(tesseract_target)
    target_link_libraries(kestrona_tesseract INTERFACE ${tesseract_target})
    target_compile_definitions(kestrona_tesseract INTERFACE KESTRONA_HAVE_TESSERACT=1)
    set(KESTRONA_TESSERACT_FOUND ON)
    # Tesseract built with OpenMP runs a team of spinning threads per call; core/ocr
    # keeps each reading thread's team to itself (one thread per engine).
    find_package(OpenMP QUIET COMPONENTS CXX)
    if(TARGET OpenMP::OpenMP_CXX)
        target_link_libraries(kestrona_tesseract INTERFACE OpenMP::OpenMP_CXX)
        target_compile_definitions(kestrona_tesseract INTERFACE KESTRONA_HAVE_OPENMP=1)
    endif()
endif()
message(STATUS "Text recognition (Tesseract): ${KESTRONA_TESSERACT_FOUND}")
