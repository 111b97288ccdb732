# Shared by scripts/run and scripts/test: install what is missing, configure, build.
# Sourced, not run. Builds into build/ (incremental on later runs).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${KESTRONA_BUILD_DIR:-$ROOT/build}"

PACKAGES=(
    cmake ninja-build pkg-config g++ git
    libmupdf-dev mupdf-tools libmujs-dev libgumbo-dev libopenjp2-7-dev libjbig2dec0-dev
    libjpeg-dev libharfbuzz-dev libfreetype-dev
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-translations-l10n qt6-l10n-tools
    nlohmann-json3-dev libzip-dev libpugixml-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libtesseract-dev libleptonica-dev tesseract-ocr-eng tesseract-ocr-chi-sim ghostscript
    fonts-noto-cjk fonts-dejavu-core fonts-droid-fallback
    xvfb xauth
    python3 python3-openpyxl python3-fitz poppler-utils qpdf
    g++-mingw-w64-x86-64-posix
    clang libclang-rt-14-dev llvm clang-format
    ccache
)

install_missing_packages() {
    local missing=()
    for pkg in "${PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# The compiler launcher options for cmake: ccache when it is installed. Paths under
# the checkout are hashed relative to it, so a fresh clone elsewhere reuses what an
# earlier build compiled.
compiler_cache_options() {
    if command -v ccache >/dev/null 2>&1; then
        echo "-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
    fi
}
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
# Debug builds would otherwise key every object on its build folder.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

configure_and_build() {
    if [ ! -f "$BUILD_DIR/build.ninja" ]; then
        # shellcheck disable=SC2046 # the options are separate words
        cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(compiler_cache_options)
    fi
    cmake --build "$BUILD_DIR" -- -j"$(nproc)"
}
