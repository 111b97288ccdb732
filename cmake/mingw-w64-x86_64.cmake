# Toolchain: 64-bit Windows with Debian's mingw-w64 (posix threads, for std::thread
# and std::mutex), programs run through wine when the build needs to run one. The
# mingw runtime is linked in, or with KESTRONA_WIN_SHARED_RUNTIME (a build against
# a shared-DLL Qt, whose DLLs import it anyway) its DLLs ship beside the program. Dependencies built for Windows are looked up below KESTRONA_WIN_PREFIX
# (environment or cache variable) besides the mingw-w64 sysroot.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KESTRONA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KESTRONA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KESTRONA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KESTRONA_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${KESTRONA_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${KESTRONA_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

if(NOT KESTRONA_WIN_PREFIX AND DEFINED ENV{KESTRONA_WIN_PREFIX})
    set(KESTRONA_WIN_PREFIX "$ENV{KESTRONA_WIN_PREFIX}")
endif()
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESTRONA_WIN_PREFIX KESTRONA_WIN_SHARED_RUNTIME)
set(CMAKE_FIND_ROOT_PATH /usr/${KESTRONA_MINGW_TRIPLE})
if(KESTRONA_WIN_PREFIX)
    list(PREPEND CMAKE_FIND_ROOT_PATH "${KESTRONA_WIN_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT KESTRONA_WIN_SHARED_RUNTIME)
    # No DLLs to carry around: the C and C++ runtimes and winpthread are linked in.
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endif()

find_program(KESTRONA_WINE NAMES wine wine64)
if(KESTRONA_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KESTRONA_WINE})
endif()
