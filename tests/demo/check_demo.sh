#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The demo as a test: it runs to the end twice with the same table, prints the stages and the figures the
# sample organisation must give, removes its home folder, and fails loudly without a build.
#
#   bash tests/demo/check_demo.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
SOURCE=$1
BUILD=$2
failures=0
fail() {
    echo "check_demo: $*" >&2
    failures=$((failures + 1))
}

first=$(mktemp) second=$(mktemp)
trap 'rm -f "$first" "$second"' EXIT

bash "$SOURCE/samples/demo.sh" "$BUILD" > "$first" 2>&1 || { cat "$first"; fail "the demo failed"; exit 1; }
cat "$first"

expect() { grep -qE -- "$1" "$first" || fail "no line matching: $1"; }
for heading in "Reference data" "Sample PCs" "Scanning each PC offline" "The Macintosh's IPT file" \
               "Collecting every IPT file" "Making the result" "Owned licences" "Reports" "Result" \
               "Installed-programs lists"; do
    expect "^== $heading"
done
# The reference data came from the build's signed site.
expect "^   signature: good, serial "
# Ten PCs and the Macintosh's file, each edition of Windows named as the system names itself.
expect "^demo: 10 PCs built and scanned"
expect "PCs: 11, packages: 4"
for os in "WindowsXP\(Pro\)" "WindowsXP\(Home\)" "Windows-Vista\(Business\)" "Windows2000\(Pro\)" \
          "Windows2003 Server\(Std\)" "Windows10\(Pro\)" "Windows11\(Pro\)" "Mac OS X 10.4 Tiger \(MAC\)"; do
    expect "^$os +OS "
done
# Windows 10 and 11 priced by osprice.dat, the older editions by the built-in prices; the brand PC's
# licence preset, the assembled one's not.
expect "^Windows10\(Pro\) +OS +1 +1 +0 +0 +319,000$"
expect "^Windows11\(Pro\) +OS +1 +0 +1 +100 +319,000$"
expect "^WindowsXP\(Pro\) +OS +4 +3 +1 +25 +405,000$"
# Packages whose members are installed, the two editions of one product, registry programs, the result.
expect "^Office Suite 2003\(Standard\) +suite +1 +1 +0 +0 +450,000$"
expect "^Office Suite 2003\(Professional\) +suite +1 +1 +0 +0 +620,000$"
expect "^Shieldwall Antivirus 10 Corporate +product +4 +4 +0 +0 +62,000$"
expect "^Shieldwall Antivirus 10 Home +product +2 +1 +1 +50 +45,000$"
expect "^Quokka QuickNotes +registry +1 +0 +1 +100 +0$"
expect "^total \(47 programs\) +59 +29 +30 +51$"
expect "^Overall illegal-copy rate: 51% \(30 of 59 installations without a licence\)$"
for page in "SW 점검결과 확인표.html" "SW 점검결과 확인표\(소비자가포함\).html" "SW별 사용현황.html" "PC별 사용현황.html"; do
    expect "CheckOut/RST/$page$"
done
# The run with the installed-programs lists: what Apps & Features shows on MKT-01, machine-wide, 32-bit and
# per user (one program in two profiles counted once); hidden, nameless and filtered entries left out.
for added in "Fernleaf Software \| Fernleaf Notes \| 4 \| 1" "Tidewater Analytics \| Tidewater Viewer \| 2 \| 1" \
             "Cloudline Inc\. \| Cloudline Sync \| 3 \| 1" "\(주\)잉크드롭 \| 스케치패드 라이트 \| 1 \| 1"; do
    expect "^   \+ $added$"
done
[ "$(sed -n '/^== Installed-programs lists/,/^   Draft/p' "$first" | grep -c '^   + ')" -eq 4 ] ||
    fail "the installed-programs lists should add exactly four registry programs"
expect "^   1[[:space:]]+[0-9]+[[:space:]]+Fernleaf Software[[:space:]]+Fernleaf Notes[[:space:]]+4[[:space:]]+-[[:space:]]+fnotes\.exe$"
home=$(sed -n 's/^Files written (under \(.*\)):$/\1/p' "$first")
[ -n "$home" ] || fail "no home folder named"
[ -z "$home" ] || [ ! -e "$home" ] || fail "the home folder $home was left behind"

# Running it again gives the same table.
bash "$SOURCE/samples/demo.sh" "$BUILD" > "$second" 2>&1 || fail "the second run failed"
diff <(sed -n '/^== Result/,/^Unlicensed/p' "$first") <(sed -n '/^== Result/,/^Unlicensed/p' "$second") ||
    fail "the second run gave another table"

# Without a build the demo stops at once and says why.
nobuild=$(mktemp -d)
out=$(bash "$SOURCE/samples/demo.sh" "$nobuild" 2>&1)
status=$?
rmdir "$nobuild"
[ "$status" -eq 1 ] || fail "without a build the demo exited with $status, not 1"
grep -q "demo: FAILED: .*veskar is missing: build first" <<< "$out" || fail "without a build: $out"

[ "$failures" -eq 0 ] || { echo "check_demo: $failures check(s) failed" >&2; exit 1; }
echo "check_demo: passed"
