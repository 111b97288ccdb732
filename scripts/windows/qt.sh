# Qt for 64-bit Windows, cross-built with mingw-w64 from Debian's own qtbase source
# (the host Qt's version) and upstream qtsvg of the same version, as shared DLLs.
# Sourced by scripts/test-windows and scripts/package-windows after sources.sh;
# `build_qt` installs into QT_WIN_PREFIX once and reuses it.
#
# Only what Kestrona uses: Core, Gui, Widgets, Test, Svg, the windows and offscreen
# platform plugins, the windows styles, the svg image format and icon engine.

QT_WIN_VERSION="$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null | sed 's/^[0-9]*://; s/[+-].*//')"
QT_WIN_VERSION="${QT_WIN_VERSION:-6.4.2}"
# Bump when the options below change: a cached prefix of another build is redone.
QT_WIN_BUILD=1
QT_WIN_CACHE="${KESTRONA_WIN_CACHE:-$HOME/.cache/kestrona-windows}/qt-$QT_WIN_VERSION-$QT_WIN_BUILD"
QT_WIN_PREFIX="$QT_WIN_CACHE/prefix"
QT_WIN_JOBS="${KESTRONA_QT_JOBS:-8}"
QT_MULTIARCH="$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -dumpmachine)"

# The qtsvg source: the vendored upstream tarball of the same version when the
# project sits beside a shared folder, else Debian's source package.
qtsvg_source() {
    local tarball="${KESTRONA_QTSVG_TARBALL:-$ROOT/../shared/vendor/qtsvg-$QT_WIN_VERSION.tar.xz}"
    local dir="$QT_WIN_CACHE/src/qtsvg-$QT_WIN_VERSION"
    if [ -f "$dir/CMakeLists.txt" ]; then
        echo "$dir"
        return 0
    fi
    if [ -f "$tarball" ]; then
        mkdir -p "$dir"
        tar -xJf "$tarball" -C "$dir" --strip-components=1
        echo "qtsvg: $tarball" >&2
        echo "$dir"
        return 0
    fi
    echo "qtsvg: no $tarball; trying Debian's source package qt6-svg" >&2
    echo "  (if that fails, put upstream qtsvg-$QT_WIN_VERSION.tar.xz there or set KESTRONA_QTSVG_TARBALL)" >&2
    fetch_source qt6-svg "$QT_WIN_CACHE/src"
}

build_qt() {
    if [ -f "$QT_WIN_PREFIX/.kestrona-complete" ]; then
        return 0
    fi
    local started=$SECONDS
    echo "== building Qt $QT_WIN_VERSION for Windows into $QT_WIN_PREFIX (-j$QT_WIN_JOBS; about an hour on 2 cores)"
    local host_version
    host_version="$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null || true)"
    case "$host_version" in
        *"$QT_WIN_VERSION"*) ;;
        *)
            echo "The host Qt tools ($host_version) must be Qt $QT_WIN_VERSION: install qt6-base-dev-tools." >&2
            exit 1
            ;;
    esac
    local src qtbase
    mkdir -p "$QT_WIN_CACHE/src"
    qtbase="$(fetch_source qt6-base "$QT_WIN_CACHE/src")"
    # Without Direct2D, Qt 6.4's qwindows plugin refers to the DirectWrite font
    # database that only the Direct2D build compiles: use the GDI font engine then.
    local integration="$qtbase/src/plugins/platforms/windows/qwindowsintegration.cpp"
    if ! grep -q 'QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)' "$integration"; then
        sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' "$integration"
        grep -q 'QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)' "$integration" || {
            echo "cannot patch $integration" >&2
            exit 1
        }
    fi
    # Qt records the toolchain file's path in its installed configuration: keep it
    # in the cache, beside the prefix.
    local toolchain="$QT_WIN_CACHE/mingw-w64-x86_64.cmake"
    cp "$ROOT/cmake/mingw-w64-x86_64.cmake" "$toolchain"
    local build="$QT_WIN_CACHE/build-qtbase"
    if [ ! -f "$build/build.ninja" ]; then
        rm -rf "$build"
        local features=(sql network concurrent xml printsupport vulkan direct2d tabletevent
            opengl dbus icu zstd openssl system_zlib system_png system_jpeg system_pcre2
            system_harfbuzz system_freetype system_doubleconversion sql_sqlite)
        local feature_args=() f
        for f in "${features[@]}"; do feature_args+=("-DFEATURE_$f=OFF"); done
        "${NICE[@]}" cmake -S "$qtbase" -B "$build" -G Ninja -Wno-dev \
            -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$QT_WIN_PREFIX" \
            -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$QT_MULTIARCH/cmake" \
            -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_BENCHMARKS=OFF \
            -DFEATURE_freetype=ON -DFEATURE_harfbuzz=ON -DFEATURE_png=ON -DFEATURE_jpeg=ON \
            -DINPUT_opengl=no -DFEATURE_style_windowsvista=ON \
            "${feature_args[@]}" >"$QT_WIN_CACHE/configure-qtbase.log" 2>&1 || {
            tail -30 "$QT_WIN_CACHE/configure-qtbase.log" >&2
            echo "Qt configure failed; the whole log: $QT_WIN_CACHE/configure-qtbase.log" >&2
            exit 1
        }
    fi
    "${NICE[@]}" cmake --build "$build" -j"$QT_WIN_JOBS" >"$QT_WIN_CACHE/build-qtbase.log" 2>&1 || {
        grep -m20 -E 'error|FAILED' "$QT_WIN_CACHE/build-qtbase.log" >&2
        echo "Qt build failed; the whole log: $QT_WIN_CACHE/build-qtbase.log" >&2
        exit 1
    }
    cmake --install "$build" >/dev/null
    echo "   qtbase: $((SECONDS - started)) s"

    src="$(qtsvg_source)"
    local svg_build="$QT_WIN_CACHE/build-qtsvg"
    rm -rf "$svg_build"
    "${NICE[@]}" cmake -S "$src" -B "$svg_build" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$QT_WIN_PREFIX/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DCMAKE_INSTALL_PREFIX="$QT_WIN_PREFIX" -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF \
        >"$QT_WIN_CACHE/build-qtsvg.log" 2>&1 &&
        "${NICE[@]}" cmake --build "$svg_build" -j"$QT_WIN_JOBS" >>"$QT_WIN_CACHE/build-qtsvg.log" 2>&1 &&
        cmake --install "$svg_build" >/dev/null || {
        tail -30 "$QT_WIN_CACHE/build-qtsvg.log" >&2
        echo "qtsvg build failed; the whole log: $QT_WIN_CACHE/build-qtsvg.log" >&2
        exit 1
    }
    # The build trees (over a gigabyte) are not needed once installed.
    if [ "${KESTRONA_KEEP_QT_BUILD:-0}" = 0 ]; then
        rm -rf "$build" "$svg_build"
    fi
    touch "$QT_WIN_PREFIX/.kestrona-complete"
    echo "   Qt for Windows: $((SECONDS - started)) s in all; $(du -sh "$QT_WIN_PREFIX" | cut -f1) in $QT_WIN_PREFIX"
}
