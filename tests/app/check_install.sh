#!/bin/sh
# Installs the build into a temporary prefix and checks what a desktop needs: both programs,
# a valid desktop entry, the icon it names and the user guide where Help looks for it.
# Usage: check_install.sh BUILD_DIR DOC_DIR (DOC_DIR relative to the prefix)
set -eu
build=$1
docdir=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "check_install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for exe in moxwell moxwell-convert; do
    [ -x "$prefix/bin/$exe" ] || fail "bin/$exe is not installed"
done

entry="$prefix/share/applications/moxwell.desktop"
[ -f "$entry" ] || fail "the desktop entry is not installed"
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
grep -qx 'Exec=moxwell %F' "$entry" || fail "the entry does not start moxwell with the chosen files"
grep -qx 'Icon=moxwell' "$entry" || fail "the entry names another icon"
grep -q '^Categories=.*Office;' "$entry" || fail "the entry is not in Office"
grep -q '^Categories=.*Finance;' "$entry" || fail "the entry is not in Finance"
for mime in text/csv application/vnd.ms-excel \
    application/vnd.openxmlformats-officedocument.spreadsheetml.sheet \
    application/vnd.ms-excel.sheet.macroEnabled.12 text/plain; do
    grep -q "^MimeType=.*$mime;" "$entry" || fail "the entry lacks $mime"
done

icon="$prefix/share/icons/hicolor/scalable/apps/moxwell.svg"
[ -f "$icon" ] || fail "the icon is not installed"
grep -q '<svg' "$icon" || fail "the icon is not an SVG document"

# Help opens the guide found from the executable's folder through ../DOC_DIR.
guide="$prefix/$docdir/guide.html"
[ -f "$guide" ] || fail "the user guide is not installed at $docdir"
[ -f "$prefix/bin/../$docdir/guide.html" ] || fail "the guide is not where the program looks"
grep -qi '<title>' "$guide" || fail "the guide has no title"
for topic in 'id="loading"' 'id="grid"' 'id="columns"' 'id="accounts"' 'id="year"' 'id="sign"' \
    'id="targets"' 'id="tool"'; do
    grep -q "$topic" "$guide" || fail "the guide lacks the section $topic"
done
# A local page: no scripts, nothing fetched from elsewhere.
if grep -Eiq '<script|<iframe|<object|<embed|@import|(src|href)="?(https?:)?//|url\((https?:)?//' "$guide"; then
    fail "the guide loads scripts or remote resources"
fi
echo "install layout ok"
