#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Debian package as a user gets it: made by CPack from this build, unpacked with dpkg-deb into a fresh
# folder, where veskar runs and scans a sample PC built by the packaged veskar-mkpc; its control data says
# what make deb promises, and lintian finds no error in it.
#
#   bash tests/install/check_deb.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
SOURCE=$1
BUILD=$2
failures=0
fail() {
    echo "check_deb: $*" >&2
    failures=$((failures + 1))
}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veskar-deb.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
(cd "$BUILD" && cpack -G DEB -B "$WORK/out") > "$WORK/cpack.log" 2>&1 || { cat "$WORK/cpack.log"; fail "cpack failed"; exit 1; }
mapfile -t debs < <(find "$WORK/out" -maxdepth 1 -name 'veskar_*.deb')
[ "${#debs[@]}" -eq 1 ] || { fail "expected one veskar_*.deb, found: ${debs[*]}"; exit 1; }
DEB=${debs[0]}
version=$(sed -n 's/^project(Veskar VERSION \([0-9.]*\).*/\1/p' "$SOURCE/CMakeLists.txt")
[ "$(basename "$DEB")" = "veskar_${version}_amd64.deb" ] || fail "named $(basename "$DEB"), not veskar_${version}_amd64.deb"

# The control data.
field() { dpkg-deb -f "$DEB" "$1"; }
[ "$(field Package)" = veskar ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
# From the libraries linked: the C++ runtime, the registry library, Qt for the desktop program.
for lib in libc6 libstdc++6 libhivex0 libqt6widgets6 libqt6printsupport6; do
    [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
description=$(field Description)
[[ $description == "software licence audit of Windows PCs"$'\n'" Veskar finds"* ]] || fail "Description: $description"
[[ $description != *$'\n'" ;"* ]] || fail "Description lines start with a list separator: $description"
[[ "$(field Recommends)" == *libcurl4* ]] || fail "Recommends lacks libcurl4: $(field Recommends)"

# The files, unpacked as dpkg would.
ROOT=$WORK/root
dpkg-deb -x "$DEB" "$ROOT" || { fail "dpkg-deb -x failed"; exit 1; }
for f in usr/bin/veskar usr/bin/veskar-gui usr/bin/veskar-mkpc usr/share/veskar/refdata/checklist.dat \
         usr/share/veskar/refdata/package.dat usr/share/applications/veskar.desktop \
         usr/share/mime/packages/veskar.xml usr/share/icons/hicolor/scalable/apps/veskar.svg \
         usr/share/man/man1/veskar.1.gz usr/share/man/man1/veskar-gui.1.gz usr/share/man/man1/veskar-mkpc.1.gz \
         usr/share/bash-completion/completions/veskar usr/share/doc/veskar/copyright \
         usr/share/doc/veskar/changelog.gz usr/share/doc/veskar/manual.html \
         usr/share/doc/veskar/samples/pcs.manifest; do
    [ -e "$ROOT/$f" ] || fail "not in the package: $f"
done
[ -n "$(find "$ROOT/usr/lib" -name veskar-print.so)" ] || fail "the printing module is not in the package"

mkdir -p "$WORK/user"
run() { env -u VESKAR_HOME HOME="$WORK/user" XDG_DATA_HOME="$WORK/data" "$ROOT/usr/bin/veskar" "$@"; }
run --version | grep -q "^veskar $version" || fail "veskar --version: $(run --version 2>&1)"
"$ROOT/usr/bin/veskar-mkpc" "$ROOT/usr/share/doc/veskar/samples/pcs.manifest" "$WORK/pcs" > "$WORK/pcs.tsv" ||
    fail "veskar-mkpc failed"
IFS=$'\t' read -r name root kind group < "$WORK/pcs.tsv"
if run scan --root "$root" --group "$group" --pc-kind "$kind" --name "$name" > "$WORK/scan.out" 2> "$WORK/scan.err"; then
    ipt=$(find "$WORK/data/veskar/CheckOut/IPT" -name '*.ipt' | head -1)
    [ -n "$ipt" ] || fail "the scan wrote no IPT file"
    run show "$ipt" | grep -q "^001" || fail "veskar show lists no program of the scanned PC"
else
    fail "veskar scan of $name failed: $(cat "$WORK/scan.err")"
fi

# lintian: no error (warnings and notes are for the maintainers to weigh).
if command -v lintian > /dev/null; then
    lintian --no-tag-display-limit "$DEB" > "$WORK/lintian.txt" 2>&1
    if grep -q '^E: ' "$WORK/lintian.txt"; then
        grep '^E: ' "$WORK/lintian.txt" >&2
        fail "lintian reports errors"
    fi
else
    fail "lintian is not installed (scripts/deps installs it)"
fi

[ "$failures" -eq 0 ] || exit 1
echo "check_deb: $(basename "$DEB") unpacks, runs and scans; lintian: $(grep -c '^W: ' "$WORK/lintian.txt") warnings"
