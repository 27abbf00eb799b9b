#!/bin/sh
# Makes docs/screenshot.png: the main window at its first-start size with a statement
# loaded, under Xvfb on a 1366x768 screen (the smallest common laptop screen).
# Usage: scripts/screenshot.sh [BUILD_DIR] [STATEMENT]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
statement=${2:-"$root/tests/data/app/screenshot.csv"}
mkdir -p "$root/docs"
# The statement is shown from a neutral folder, not from wherever the sources lie.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/Downloads"
shown="$tmp/Downloads/statement-2024-06.${statement##*.}"
cp "$statement" "$shown"
xvfb-run -a -s "-screen 0 1366x768x24" \
    env QT_QPA_PLATFORM=xcb ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" "$build/bin/moxwell" --screenshot "$root/docs/screenshot.png" "$shown"
echo "$root/docs/screenshot.png"
