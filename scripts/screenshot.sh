#!/bin/sh
# Makes docs/screenshot.png: the main window with a statement loaded, under Xvfb.
# Usage: scripts/screenshot.sh [BUILD_DIR] [STATEMENT]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
statement=${2:-"$root/tests/data/app/screenshot.csv"}
mkdir -p "$root/docs"
xvfb-run -a -s "-screen 0 1280x800x24" \
    env QT_QPA_PLATFORM=xcb ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" "$build/bin/moxwell" --screenshot "$root/docs/screenshot.png" "$statement"
echo "$root/docs/screenshot.png"
