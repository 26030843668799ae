#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The installed layout as a new user meets it: install into a fresh prefix, run veskar with no home set up,
# and scan a sample PC at once; the desktop entry and MIME types are valid and name the three file kinds.
#
#   bash tests/install/check_install.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
SOURCE=$1
BUILD=$2
failures=0
fail() {
    echo "check_install: $*" >&2
    failures=$((failures + 1))
}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veskar-install.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
PREFIX=$WORK/prefix
cmake --install "$BUILD" --prefix "$PREFIX" > "$WORK/install.log" 2>&1 || { cat "$WORK/install.log"; fail "cmake --install failed"; exit 1; }

for f in bin/veskar bin/veskar-gui share/veskar/refdata/checklist.dat share/veskar/refdata/package.dat \
         share/doc/veskar/manual.html share/applications/veskar.desktop share/mime/packages/veskar.xml \
         share/icons/hicolor/scalable/apps/veskar.svg \
         share/icons/hicolor/scalable/mimetypes/application-x-veskar-rst.svg; do
    [ -e "$PREFIX/$f" ] || fail "not installed: $f"
done

# A first run with nothing prepared: the data home is made and seeded, and one line says so.
mkdir -p "$WORK/user"
run() { env -u VESKAR_HOME HOME="$WORK/user" XDG_DATA_HOME="$WORK/data" "$PREFIX/bin/veskar" "$@"; }
"$BUILD/src/tools/veskar-mkpc" "$SOURCE/samples/pcs.manifest" "$WORK/pcs" > "$WORK/pcs.tsv" || fail "veskar-mkpc failed"
PC=$(head -n 1 "$WORK/pcs.tsv" | cut -f 2)
run scan --root "$PC" --group 영업부 --pc-kind brand --name first > "$WORK/scan.out" 2> "$WORK/scan.err" ||
    fail "the first scan after install failed: $(cat "$WORK/scan.err")"
[ "$(grep -c "made the home folder $WORK/data/veskar/" "$WORK/scan.err")" -eq 1 ] ||
    fail "no single line about the new home folder: $(cat "$WORK/scan.err")"
[ -e "$WORK/data/veskar/CheckOut/IPT/영업부_first.ipt" ] || fail "the scan wrote no IPT file in the data home"
cmp -s "$PREFIX/share/veskar/refdata/checklist.dat" "$WORK/data/veskar/checklist.dat" || fail "checklist.dat not seeded"
# The installed veskar finds its printing module (installed apart from bin/) for a PDF report.
MODULE=$(cd "$PREFIX" && find . -path '*/veskar/veskar-print.so' | head -n 1)
[ -n "$MODULE" ] || fail "not installed: veskar-print.so"
run collect --all -o "$WORK/all.tls" > /dev/null 2> "$WORK/pdf.err" &&
    run result make "$WORK/all.tls" -o "$WORK/all.rst" --check-dept D --checker C --confirm-dept D --confirmer C \
        > /dev/null 2>> "$WORK/pdf.err" &&
    env -u VESKAR_HOME -u DISPLAY -u QT_QPA_PLATFORM HOME="$WORK/user" XDG_DATA_HOME="$WORK/data" \
        "$PREFIX/bin/veskar" report "$WORK/all.rst" --kind sheet --pdf "$WORK/sheet.pdf" > /dev/null 2>> "$WORK/pdf.err" ||
    fail "the installed veskar made no PDF report: $(cat "$WORK/pdf.err")"
[ "$(head -c 5 "$WORK/sheet.pdf" 2> /dev/null)" = "%PDF-" ] || fail "the PDF report is not a PDF"
# The second run says nothing about the home.
run refdata check > /dev/null 2> "$WORK/second.err" || fail "refdata check failed in the data home"
! grep -q "home folder" "$WORK/second.err" || fail "the second run spoke of the home folder again"

# The portable layout: a program folder holding checklist.dat is its own home.
mkdir -p "$WORK/portable"
cp "$PREFIX/bin/veskar" "$PREFIX/share/veskar/refdata/"*.dat "$WORK/portable/"
env -u VESKAR_HOME HOME="$WORK/user" XDG_DATA_HOME="$WORK/data2" "$WORK/portable/veskar" refdata check > /dev/null 2>&1 ||
    fail "the portable copy failed"
[ -d "$WORK/portable/CheckOut" ] && [ ! -e "$WORK/data2" ] || fail "the portable copy did not use its own folder"

if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$PREFIX/share/applications/veskar.desktop" || fail "the desktop entry is not valid"
fi
grep -q '^Exec=veskar-gui %f$' "$PREFIX/share/applications/veskar.desktop" || fail "the desktop entry does not pass the file"
xmllint --noout "$PREFIX/share/mime/packages/veskar.xml" || fail "the MIME types are not well-formed XML"
if command -v update-mime-database > /dev/null; then
    update-mime-database "$PREFIX/share/mime" > /dev/null 2>&1 || fail "update-mime-database refused the MIME types"
    for kind in ipt tls rst; do
        grep -q "application/x-veskar-$kind:\*\.$kind" "$PREFIX/share/mime/globs" || fail "no glob for .$kind"
    done
fi

[ "$failures" -eq 0 ] || { echo "check_install: $failures check(s) failed" >&2; exit 1; }
echo "check_install: passed"
