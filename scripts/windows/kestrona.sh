# Kestrona for 64-bit Windows: the cross build against the cached dependencies and
# Qt, and the program folder a user gets (what the installer and the zip carry).
# Sourced after sources.sh, deps.sh and qt.sh; needs ROOT, NICE, WIN_CACHE.
#
# The mingw runtime (libstdc++, libgcc_s, winpthread) ships as DLLs beside the
# executables: the shared Qt DLLs import it, and one copy serves the program and Qt.

WIN_TRIPLE=x86_64-w64-mingw32
WIN_CXX="$WIN_TRIPLE-g++-posix"
# The language data the program folder carries in tessdata/ (Debian's
# tesseract-ocr-eng and tesseract-ocr-chi-sim).
OCR_DATA_DIR="${KESTRONA_OCR_DATA_DIR:-/usr/share/tesseract-ocr/5/tessdata}"
# One build tree per checkout, outside it.
WIN_BUILD="${KESTRONA_WIN_BUILD_DIR:-$WIN_CACHE/build/$(basename "$ROOT")-$(printf '%s' "$ROOT" | sha1sum | cut -c1-8)}"

# The folders of the mingw runtime DLLs.
mingw_runtime_dirs() {
    local dll path
    for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
        path="$("$WIN_CXX" -print-file-name="$dll")"
        [ -f "$path" ] || {
            echo "mingw runtime $dll not found (g++-mingw-w64-x86-64-posix)" >&2
            exit 1
        }
        dirname "$path"
    done | awk '!seen[$0]++'
}

# Wine finds the Qt and runtime DLLs of the build tree through WINEPATH.
win_dll_path() {
    local dirs=("$QT_WIN_PREFIX/bin") d
    mapfile -t -O 1 dirs < <(mingw_runtime_dirs)
    local out=""
    for d in "${dirs[@]}"; do out+="${out:+;}Z:${d//\//\\}"; done
    echo "$out"
}

build_kestrona() {
    echo "== building Kestrona for Windows into $WIN_BUILD"
    local language
    for language in eng chi_sim; do
        [ -f "$OCR_DATA_DIR/$language.traineddata" ] || {
            echo "No $OCR_DATA_DIR/$language.traineddata: install tesseract-ocr-eng and tesseract-ocr-chi-sim" >&2
            echo "  (or set KESTRONA_OCR_DATA_DIR to a folder that has both)" >&2
            exit 1
        }
    done
    local launcher=()
    if command -v ccache >/dev/null 2>&1; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    if [ ! -f "$WIN_BUILD/build.ninja" ]; then
        cmake -S "$ROOT" -B "$WIN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DKESTRONA_WIN_PREFIX="$PREFIX;$QT_WIN_PREFIX" \
            -DKESTRONA_WIN_SHARED_RUNTIME=ON \
            -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$QT_MULTIARCH/cmake" \
            -DKESTRONA_BUILD_APP=ON -DKESTRONA_BUILD_BENCH=OFF -DKESTRONA_BUILD_TESTS=ON \
            -DKESTRONA_DEPLOY_QT=OFF -DKESTRONA_OCR_DATA_DIR="$OCR_DATA_DIR" "${launcher[@]}" >/dev/null
    elif ! grep -qxF "KESTRONA_OCR_DATA_DIR:PATH=$OCR_DATA_DIR" "$WIN_BUILD/CMakeCache.txt"; then
        # A tree configured before the language data shipped.
        cmake -B "$WIN_BUILD" -DKESTRONA_OCR_DATA_DIR="$OCR_DATA_DIR" >/dev/null
    fi
    # Without Tesseract the program would read no box without text, and say so.
    grep -q '^Tesseract_DIR:PATH=.*/cmake/tesseract$' "$WIN_BUILD/CMakeCache.txt" || {
        echo "Tesseract for Windows was not found in $PREFIX (see build_ocr_libraries)" >&2
        exit 1
    }
    local targets=()
    if [ -n "${KESTRONA_WIN_TESTS:-}" ]; then
        read -r -a targets <<<"$KESTRONA_WIN_TESTS"
        targets=(--target kestrona kestrona-cli "${targets[@]}")
    fi
    # The compiler's output goes to a log; on a failure its errors are shown.
    local log="$WIN_BUILD/kestrona-build.log"
    if ! "${NICE[@]}" cmake --build "$WIN_BUILD" -j"$WIN_JOBS" "${targets[@]}" >"$log" 2>&1; then
        grep -E -A8 'error|FAILED' "$log" | head -60 >&2
        echo "The Windows build failed; the whole log: $log" >&2
        exit 1
    fi
}

# Copies into DIR every DLL that FILE imports and that the build provides (Qt's, the
# mingw runtime's), and theirs in turn; Windows' own DLLs are left out.
copy_imported_dlls() {
    local file="$1" dir="$2" name found d
    local search=("$QT_WIN_PREFIX/bin")
    mapfile -t -O 1 search < <(mingw_runtime_dirs)
    while read -r name; do
        [ -f "$dir/$name" ] && continue
        found=""
        for d in "${search[@]}"; do
            if [ -f "$d/$name" ]; then
                found="$d/$name"
                break
            fi
        done
        [ -n "$found" ] || continue
        cp "$found" "$dir/$name"
        copy_imported_dlls "$dir/$name" "$dir"
    done < <("$WIN_TRIPLE-objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
}

# deploy_program_folder DIR: the folder as installed: the executables, app/theme.qss,
# assets/, samples/ (demo drawing, starter symbols), 尺寸模板.xlsx, README.md,
# tessdata/ (the OCR language data), the Qt
# DLLs with platforms/, styles/, imageformats/, iconengines/, Qt's Chinese
# translations and the mingw runtime. Stripped.
deploy_program_folder() {
    local dir="$1"
    rm -rf "$dir"
    cmake --install "$WIN_BUILD" --prefix "$dir" --component kestrona >/dev/null
    [ -f "$dir/tessdata/eng.traineddata" ] || {
        echo "The program folder has no tessdata/eng.traineddata (was Tesseract found for Windows?)" >&2
        exit 1
    }
    local plugins=(platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qsvg.dll
        imageformats/qico.dll imageformats/qjpeg.dll iconengines/qsvgicon.dll) p
    for p in "${plugins[@]}"; do
        [ -f "$QT_WIN_PREFIX/plugins/$p" ] || {
            echo "Qt plugin $p missing in $QT_WIN_PREFIX/plugins" >&2
            exit 1
        }
        mkdir -p "$dir/$(dirname "$p")"
        cp "$QT_WIN_PREFIX/plugins/$p" "$dir/$p"
    done
    local f
    for f in "$dir"/*.exe "$dir"/*/*.dll; do
        copy_imported_dlls "$f" "$dir"
    done
    mkdir -p "$dir/translations"
    for f in qt_zh_CN.qm qtbase_zh_CN.qm; do
        if [ -f "/usr/share/qt6/translations/$f" ]; then
            cp "/usr/share/qt6/translations/$f" "$dir/translations/"
        fi
    done
    find "$dir" \( -name '*.exe' -o -name '*.dll' \) -exec "$WIN_TRIPLE-strip" --strip-unneeded {} +
}
