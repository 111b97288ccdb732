#!/usr/bin/env bash
# Starts the app on a PDF in a virtual X display (xvfb-run, 1920x1080) and writes a
# PNG of the main window once start-up has settled, then the app quits by itself.
# Usage: tools/shot_window.sh OUT.png [FILE.pdf] [BUILD_DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="$(realpath -m "${1:?usage: tools/shot_window.sh OUT.png [FILE.pdf] [BUILD_DIR]}")"
FILE="${2:-$ROOT/samples/demo-drawing.pdf}"
BUILD_DIR="${3:-$ROOT/build}"
exec timeout 120 xvfb-run -a -s "-screen 0 1920x1080x24" \
    "$BUILD_DIR/app/kestrona" "$FILE" --screenshot "$OUT"
