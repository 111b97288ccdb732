# The libraries Kestrona's core needs on Windows (libjpeg-turbo, libzip, pugixml,
# nlohmann-json, GoogleTest, MuPDF with its third-party libraries, Leptonica and
# Tesseract for reading boxes without text), cross-built once
# from Debian source packages into $DEPS/prefix and reused; each is stamped with the
# version it was built from. Sourced after sources.sh; needs ROOT, NICE, WIN_CACHE.

DEPS="${KESTRONA_WIN_DEPS:-$WIN_CACHE/deps-1}"
PREFIX="$DEPS/prefix"
TOOLCHAIN="$ROOT/cmake/mingw-w64-x86_64.cmake"
WIN_JOBS="${KESTRONA_WIN_JOBS:-6}"

# The unpacked source folder of a Debian source package (fetched once, with the
# fallback over older versions; see sources.sh).
source_dir() {
    fetch_source "$1" "$WIN_CACHE/src"
}

stamp() { echo "$DEPS/stamps/$1"; }
done_before() { [ -f "$(stamp "$1")" ]; }
mark_done() { mkdir -p "$DEPS/stamps"; touch "$(stamp "$1")"; }

# A CMake project from source, built for Windows and installed into the prefix.
cmake_dep() {
    local name="$1" src="$2"
    shift 2
    name="$name-$(basename "$src")"
    done_before "$name" && return 0
    echo "== building $name for Windows"
    rm -rf "$DEPS/build/$name"
    "${NICE[@]}" cmake -S "$src" -B "$DEPS/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DKESTRONA_WIN_PREFIX="$PREFIX" \
        -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >/dev/null
    "${NICE[@]}" cmake --build "$DEPS/build/$name" -j"$WIN_JOBS" >/dev/null
    cmake --install "$DEPS/build/$name" >/dev/null
    mark_done "$name"
}

# The fonts MuPDF carries, made as Debian's libmupdf makes them, so that a PDF written or
# read on Windows gets the same glyph widths and the same ascent and descent (text
# boxes) as on Linux. The URW base-14 fonts are bare CFF subsets converted from the
# Type 1 files by afdko's `tx` (MuPDF's own tocff.sh); the OpenType files of the same
# fonts carry other ascent/descent values. The CJK and Noto fonts are the installed
# files as they are. Bump MUPDF_FONTS when this changes: a cached build redoes them.
MUPDF_FONTS=debian-tx-1
builtin_fonts() {
    local fonts="$1" f
    echo "== converting MuPDF's builtin fonts"
    local urw="$fonts/urw"
    rm -rf "$urw/input"
    rm -f "$urw"/*.cff
    mkdir -p "$urw/input"
    for f in /usr/share/fonts/type1/urw-base35/*.t1 /usr/share/fonts/type1/urw-base35/*.afm; do
        ln -s "$f" "$urw/input/$(basename "$f")"
    done
    mv "$urw/input/D050000L.afm" "$urw/input/Dingbats.afm"
    mv "$urw/input/D050000L.t1" "$urw/input/Dingbats.t1"
    (cd "$urw" && PATH="$PATH:/usr/libexec/afdko" bash tocff.sh >/dev/null 2>&1)
    mv "$urw/D050000L.cff" "$urw/Dingbats.cff"
    rm -rf "$urw/input"
    [ -s "$urw/NimbusSans-Regular.cff" ] || { echo "tx made no CFF fonts" >&2; exit 1; }

    # Kept dates (-p): a cached build does not recompile these large fonts.
    cp -p /usr/share/fonts-droid-fallback/truetype/DroidSansFallback.ttf "$fonts/droid/"
    cp -p /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf "$fonts/droid/"
    cp -p /usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc "$fonts/han/SourceHanSerif-Regular.ttc"
    for f in /usr/share/fonts/truetype/noto/*-Regular.ttf; do
        cp -p "$f" "$fonts/noto/$(basename "$f" .ttf).otf"
    done
}

# MuPDF with MuPDF's own Makefile. Debian strips the bundled libraries and fonts from
# its source package; the libraries come from their own Debian source packages, the
# fonts from the installed font packages (the same files Debian's build embeds).
build_mupdf() {
    local src work stamp_name
    src="$(source_dir mupdf)"
    stamp_name="$(basename "$src")-$MUPDF_FONTS"
    done_before "$stamp_name" && return 0
    echo "== building MuPDF for Windows"
    work="$DEPS/build/mupdf"
    # Preparing (sources in place, fonts converted) is done once; a failed compile
    # resumes from here.
    if [ ! -f "$work/.kestrona-prepared" ]; then
    rm -rf "$work"
    mkdir -p "$DEPS/build"
    cp -a "$src" "$work"
    local pair
    for pair in freetype:freetype harfbuzz:harfbuzz jbig2dec:jbig2dec openjpeg2:openjpeg mujs:mujs; do
        local from="${pair%%:*}" to="${pair##*:}"
        rm -rf "$work/thirdparty/$to"
        local from_dir
        from_dir="$(source_dir "$from")"
        cp -a "$from_dir" "$work/thirdparty/$to"
    done
    # jbig2dec's own `inline` define clashes with mingw-w64's inline functions.
    echo 'JBIG2DEC_BUILD_CFLAGS += -Dinline=__inline__' >>"$work/Makelists"
    # No HTML5 parser: gumbo's source is not packaged; parsing HTML fails cleanly.
    sed -i 's|soup = gumbo_parse_with_options(&opts, (const char \*)p, strlen(p));|&\n\t\tif (!soup) fz_throw(ctx, FZ_ERROR_GENERIC, "no HTML5 parser in this build");|' \
        "$work/source/fitz/xml.c"
    grep -q 'no HTML5 parser in this build' "$work/source/fitz/xml.c"

    touch "$work/.kestrona-prepared"
    fi
    if [ ! -f "$work/.kestrona-fonts-$MUPDF_FONTS" ]; then
        builtin_fonts "$work/resources/fonts"
        touch "$work/.kestrona-fonts-$MUPDF_FONTS"
    fi
    # This MuPDF lists the emoji font among the symbol fonts, outside TOFU_EMOJI's
    # reach; without the font file the link would fail.
    if ! grep -q 'ifndef TOFU_EMOJI' "$work/source/fitz/font-table.h"; then
        sed -i 's|^FONT(noto,\tNotoEmoji_Regular_ttf.*|#ifndef TOFU_EMOJI\n&\n#endif|' "$work/source/fitz/font-table.h"
    fi
    # openjpeg's configured headers (its own CMake would write them).
    local opj="$work/thirdparty/openjpeg/src/lib/openjp2" opj_version
    opj_version="$(source_dir openjpeg2)"
    opj_version="$(basename "$opj_version")"
    opj_version="${opj_version#openjpeg2-}"
    printf '#define OPJ_HAVE_STDINT_H 1\n#define OPJ_VERSION_MAJOR %s\n#define OPJ_VERSION_MINOR %s\n#define OPJ_VERSION_BUILD %s\n' \
        "$(echo "$opj_version" | cut -d. -f1)" "$(echo "$opj_version" | cut -d. -f2)" "$(echo "$opj_version" | cut -d. -f3)" \
        >"$opj/opj_config.h"
    printf '#define OPJ_PACKAGE_VERSION "%s"\n#define OPJ_HAVE_INTTYPES_H 1\n' "$opj_version" >"$opj/opj_config_private.h"

    # ICC colour management off, as in Debian's build; no emoji or SIL fonts (not
    # packaged without TeX Live and afdko).
    local make_args=(
        OS=mingw64-cross build=release verbose=no
        HAVE_X11=no HAVE_GLUT=no HAVE_CURL=no HAVE_LIBCRYPTO=no USE_TESSERACT=no
        HAVE_OBJCOPY=no
        USE_SYSTEM_LIBJPEG=yes "SYS_LIBJPEG_CFLAGS=-I$PREFIX/include" SYS_LIBJPEG_LIBS=
        USE_SYSTEM_ZLIB=yes SYS_ZLIB_CFLAGS= SYS_ZLIB_LIBS=
        USE_SYSTEM_LCMS2=yes SYS_LCMS2_CFLAGS= SYS_LCMS2_LIBS=
        USE_SYSTEM_GUMBO=yes "SYS_GUMBO_CFLAGS=-I$ROOT/scripts/windows" SYS_GUMBO_LIBS=
        "XCFLAGS=-DFZ_ENABLE_ICC=0 -DTOFU_EMOJI -DTOFU_SIL"
    )
    "${NICE[@]}" make -C "$work" -j"$WIN_JOBS" "${make_args[@]}" generate >/dev/null
    # `ar cr` only adds: start the archive afresh so that fonts no longer built leave it.
    rm -f "$work/build/mingw64-cross/release/libmupdf.a"
    "${NICE[@]}" make -C "$work" -j"$WIN_JOBS" "${make_args[@]}" libs >/dev/null
    mkdir -p "$PREFIX/lib" "$PREFIX/include"
    cp "$work/build/mingw64-cross/release/libmupdf.a" "$work/build/mingw64-cross/release/libmupdf-third.a" "$PREFIX/lib/"
    rm -rf "$PREFIX/include/mupdf"
    cp -a "$work/include/mupdf" "$PREFIX/include/"
    mark_done "$stamp_name"
}

# Leptonica and Tesseract 5 for core/ocr. Kestrona hands Tesseract grey pixels, so
# Leptonica is built without any image file format (no zlib, PNG, JPEG, TIFF, GIF,
# WebP or JPEG 2000), Tesseract without its training tools, libarchive, curl, TIFF,
# OpenMP and the ScrollView viewer. Both are static archives in the prefix. Bump
# OCR_LIBS when the options change: cached builds are redone.
OCR_LIBS=2
build_ocr_libraries() {
    local leptonica="$1" tesseract="$2"
    local no_formats=() p started=$SECONDS
    done_before "leptonica-b$OCR_LIBS-$(basename "$leptonica")" &&
        done_before "tesseract-b$OCR_LIBS-$(basename "$tesseract")" && return 0
    for p in GIF JPEG PNG TIFF ZLIB PkgConfig; do no_formats+=("-DCMAKE_DISABLE_FIND_PACKAGE_$p=ON"); done
    # Silent: without TIFF it cannot decode its built-in bitmap fonts (Tesseract makes
    # them for debug images it never writes here) and would say so on every engine.
    cmake_dep "leptonica-b$OCR_LIBS" "$leptonica" -DBUILD_PROG=OFF -DSW_BUILD=OFF "${no_formats[@]}" \
        -DCMAKE_C_FLAGS=-DNO_CONSOLE_IO
    # Windows names its libraries without regard to case, mingw-w64 in lower case.
    sed -i 's/^  set(LIB_Ws2_32 Ws2_32)$/  set(LIB_Ws2_32 ws2_32)/' "$tesseract/CMakeLists.txt"
    # The Windows x64 ABI keeps the stack 16-byte aligned and GCC does not realign it
    # for AVX spills: aligned vector moves of the AVX2 and FMA kernels could fault.
    # Text line images are kept as images (TESSERACT_IMAGEDATA_AS_PIX), not encoded
    # as PNG, which this Leptonica cannot write.
    cmake_dep "tesseract-b$OCR_LIBS" "$tesseract" -DSW_BUILD=OFF -DOPENMP_BUILD=OFF -DGRAPHICS_DISABLED=ON \
        -DBUILD_TRAINING_TOOLS=OFF -DBUILD_TESTS=OFF -DDISABLE_ARCHIVE=ON -DDISABLE_CURL=ON \
        -DINSTALL_CONFIGS=OFF -DENABLE_LTO=OFF -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON -DLeptonica_DIR="$PREFIX/lib/cmake/leptonica" \
        "-DCMAKE_CXX_FLAGS=-Wa,-muse-unaligned-vector-move -DTESSERACT_IMAGEDATA_AS_PIX"
    [ -f "$PREFIX/lib/cmake/tesseract/TesseractConfig.cmake" ] || {
        echo "Tesseract for Windows was not installed into $PREFIX" >&2
        exit 1
    }
    echo "== Leptonica and Tesseract built in $((SECONDS - started)) s"
}

build_dependencies() {
    mkdir -p "$DEPS"
    ensure_deb_src
    # Fetched first, each on its own: a source that cannot be had stops the run here.
    local jpeg zip pugi json leptonica tesseract
    jpeg="$(source_dir libjpeg-turbo)"
    zip="$(source_dir libzip)"
    pugi="$(source_dir pugixml)"
    json="$(source_dir nlohmann-json3)"
    leptonica="$(source_dir leptonlib)"
    tesseract="$(source_dir tesseract)"
    cmake_dep libjpeg-turbo "$jpeg" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
    cmake_dep libzip "$zip" \
        -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
        -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
        -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
    cmake_dep pugixml "$pugi" -DPUGIXML_BUILD_TESTS=OFF
    cmake_dep nlohmann-json "$json" -DJSON_BuildTests=OFF -DJSON_Install=ON
    cmake_dep googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
    build_mupdf
    build_ocr_libraries "$leptonica" "$tesseract"
}
