#!/usr/bin/env bash
# make demo: audits the sample organisation under samples/ from end to end in a temporary home folder.
#
#   bash samples/demo.sh BUILD        (BUILD: the build folder, default "build")
#
# Builds the sample PCs with veskar-mkpc, scans each offline, adds the Macintosh's IPT file, collects,
# makes a result, applies the owned licences from samples/licences, writes the reports and prints
# the result as a table. Then it scans the PCs once more with the registry's installed-programs lists
# read as well (scan --installed) and prints what that adds and the reference-data drafts it suggests.
# VESKAR_DEMO_KEEP=1 keeps the home folder for a look at the files afterwards.
set -euo pipefail

SAMPLES=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BUILD=$(cd "${1:-build}" 2>/dev/null && pwd) || { echo "demo: no build folder \"${1:-build}\" (run make build)" >&2; exit 1; }
VESKAR=$BUILD/src/cli/veskar
MKPC=$BUILD/src/tools/veskar-mkpc
REFDATA=$BUILD/refdata
SITE=$BUILD/refdata-site

STAGE="start"
die() {
    echo "demo: FAILED: $*" >&2
    exit 1
}
on_error() {
    echo "demo: FAILED during \"$STAGE\" (exit status $1; the output above says why)" >&2
}
trap 'on_error $?' ERR

for f in "$VESKAR" "$MKPC" "$REFDATA/checklist.dat" "$REFDATA/edition.dat" "$REFDATA/filter.dat" \
         "$REFDATA/package.dat" "$REFDATA/osprice.dat" "$SITE/refdata.sums.minisig"; do
    [ -e "$f" ] || die "$f is missing: build first (make build, or cmake --build $BUILD)"
done

HOME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/veskar-demo.XXXXXX")
cleanup() {
    if [ -n "${VESKAR_DEMO_KEEP:-}" ]; then
        echo "demo: the home folder is kept: $HOME_DIR"
    else
        rm -rf "$HOME_DIR"
    fi
}
trap cleanup EXIT

START=$(date +%s)
stage() {
    STAGE=$1
    printf '\n== %s\n' "$1"
}
# The program, in the demo's home folder, its output indented under the stage heading.
veskar() { "$VESKAR" --home "$HOME_DIR" "$@"; }
indent() { sed 's/^/   /'; }

stage "Reference data (samples/refdata, packed by the build; the update's files from its signed site)"
# The build published the samples as an update site signed with the tests' key pair; the demo trusts
# that key and takes the checklist, package and filter files from it as any client would.
cp "$REFDATA"/edition.dat "$HOME_DIR"/
printf '[Setting]\r\nUpdatePublicKey=%s\r\n' "$SAMPLES/../tests/data/keys/test.pub" > "$HOME_DIR/VskSetting.ini"
veskar refdata update --url "file://$SITE/" 2>&1 > /dev/null | indent
veskar refdata update --check --url "file://$SITE/" | grep '^signature:' | indent
veskar refdata check | indent

stage "Sample PCs (samples/pcs.manifest, built by veskar-mkpc)"
"$MKPC" "$SAMPLES/pcs.manifest" "$HOME_DIR/pcs" > "$HOME_DIR/pcs.tsv"
while IFS=$'\t' read -r name root kind group; do
    printf '%-12s %-10s %-26s %s\n' "$name" "$kind" "${root#"$HOME_DIR"/}" "$group"
done < "$HOME_DIR/pcs.tsv" | indent
PC_COUNT=$(wc -l < "$HOME_DIR/pcs.tsv")
[ "$PC_COUNT" -gt 0 ] || die "veskar-mkpc built no PC"

stage "Scanning each PC offline (veskar scan --root)"
while IFS=$'\t' read -r name root kind group; do
    echo "-- $name ($group)"
    veskar scan --root "$root" --group "$group" --pc-kind "$kind" --name "$name" --force < /dev/null | indent
done < "$HOME_DIR/pcs.tsv"

stage "The Macintosh's IPT file (samples/mac, made on the other platform)"
mkdir -p "$HOME_DIR/CheckOut/IPT"
for ipt in "$SAMPLES"/mac/*.ipt; do
    cp "$ipt" "$HOME_DIR/CheckOut/IPT/"
    echo "   ${ipt#"$SAMPLES"/}"
done

stage "Collecting every IPT file (veskar collect --all)"
TLS=$HOME_DIR/CheckOut/TLS/sample.tls
mkdir -p "$HOME_DIR/CheckOut/TLS"
veskar collect --all -o "$TLS" | indent

stage "Making the result (veskar result make)"
RST=$HOME_DIR/CheckOut/RST/sample.rst
mkdir -p "$HOME_DIR/CheckOut/RST"
veskar result make "$TLS" -o "$RST" --check-dept "(주)한빛물산 전산실" --checker "오지훈" \
    --confirm-dept "(주)한빛물산 경영지원팀" --confirmer "한상철" \
    --memo "샘플 조직의 정기 점검 (make demo)" | indent

# The result's programs, one line each: sequence, label, installed, genuine, price, kind. The label is
# the program name as the result lists it, with " (MAC)" for programs of the Macintosh PCs.
programs() {
    iconv -f CP949 -t UTF-8 "$RST" | tr -d '\r' | awk -F'\t' '
        $0 == "#SWLIST_START" { inside = 1; next }
        $0 == "#SWLIST_END" { inside = 0 }
        inside {
            label = $5
            if ($3 == "2") label = label " (MAC)"
            kind = $2 == "0" ? "suite" : $2 == "2" ? "registry" : $2 == "3" ? "added" : $1 == "0" ? "OS" : "product"
            printf "%d\t%s\t%s\t%s\t%s\t%s\n", ++n, label, $8, $9, $10, kind
        }'
}

stage "Owned licences (samples/licences, veskar result set --licences)"
# One run applies the whole list by program name, or changes nothing and says which line is wrong.
(cd "$SAMPLES" && veskar result set "$RST" --licences licences) | indent

stage "Reports (veskar report --kind all)"
veskar report "$RST" --kind all > "$HOME_DIR/reports.txt"
indent < "$HOME_DIR/reports.txt"

stage "Result (veskar show, prices from the result file)"
# The quantities, copies and rates as the program computes them ("veskar show"), joined by sequence
# number with the result file's kind, price and Macintosh mark.
programs > "$HOME_DIR/programs.tsv"
veskar show "$RST" > "$HOME_DIR/show.txt"
awk -F'\t' 'listed && $0 == "" { exit } listed { print } /^순번\t/ { listed = 1 }' "$HOME_DIR/show.txt" > "$HOME_DIR/shown.tsv"
# The overall rate and amount as the program states them: the table below adds up the rows, it does not
# compute the result's figures again.
RATE=$(sed -n 's/^불법복제율 : \([0-9]*\)%$/\1/p' "$HOME_DIR/show.txt")
AMOUNT=$(sed -n 's/^미보유 금액(소비자가) : \(.*\)원$/\1/p' "$HOME_DIR/show.txt")
[ -n "$RATE" ] && [ -n "$AMOUNT" ] || die "veskar show printed no totals"
awk -F'\t' -v OFS='\t' '
    NR == FNR { label[$1] = $2; price[$1] = $5; kind[$1] = $6; next }
    {
        seq = $1 + 0
        if (!(seq in label) || index(label[seq], $3) != 1) {
            print "demo: veskar show lists program " $1 " as \"" $3 "\", the result file as \"" label[seq] "\"" > "/dev/stderr"
            exit 1
        }
        print label[seq], kind[seq], $6, $7, $8, $9, price[seq]
        ++shown
    }
    END { if (shown == 0) { print "demo: veskar show listed no program" > "/dev/stderr"; exit 1 } }' \
    "$HOME_DIR/programs.tsv" "$HOME_DIR/shown.tsv" > "$HOME_DIR/table.tsv"
LC_ALL=C awk -F'\t' -v rate="$RATE" -v amount="$AMOUNT" '
    # Display width of UTF-8 text: Hangul and other three-byte characters take two columns.
    function width(s,   t) { t = s; gsub(/[\200-\377]/, "", t); return length(t) + (length(s) - length(t)) * 2 / 3 }
    function pad(s, w) { return s sprintf("%" (w - width(s) > 0 ? w - width(s) : 0) "s", "") }
    function lpad(s, w) { return sprintf("%" (w - width(s) > 0 ? w - width(s) : 0) "s", "") s }
    function group(n,   s) { s = sprintf("%d", n); while (s ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]($|,)/, ",&", s); return s }
    {
        label[NR] = $1; kind[NR] = $2; inst[NR] = $3; gen[NR] = $4; copies[NR] = $5; rates[NR] = $6; price[NR] = $7
        if (width($1) > w) w = width($1)
    }
    END {
        if (w < 20) w = 20
        line = sprintf("%" (w + 68) "s", ""); gsub(/ /, "-", line)
        print pad("program", w) "  kind      installed  genuine  copies  rate(%)        price"
        print line
        for (r = 1; r <= NR; ++r) {
            p = price[r] ~ /^[0-9]+$/ ? group(price[r]) : "-"
            print pad(label[r], w) "  " pad(kind[r], 8) lpad(inst[r], 11) lpad(gen[r], 9) lpad(copies[r], 8) lpad(rates[r], 9) lpad(p, 13)
            ti += inst[r]; tg += gen[r]; tc += copies[r]
        }
        print line
        print pad("total (" NR " programs)", w) "          " lpad(ti, 11) lpad(tg, 9) lpad(tc, 8) lpad(rate, 9)
        print ""
        printf "Overall illegal-copy rate: %d%% (%d of %d installations without a licence)\n", rate, tc, ti
        printf "Unlicensed copies at list price: %s won\n", amount
    }' "$HOME_DIR/table.tsv"

stage "Installed-programs lists (veskar scan --installed, one more run)"
# The same PCs scanned again with the registry's installed-programs lists read as well, in a home folder
# of its own; what that run adds to the registry programs of the collection, then the drafts of
# reference data for every registry program the checklist and filter do not know yet.
INSTALLED_HOME=$HOME_DIR/installed
mkdir -p "$INSTALLED_HOME/CheckOut/TLS"
cp "$HOME_DIR"/*.dat "$INSTALLED_HOME"/
while IFS=$'\t' read -r name root kind group; do
    "$VESKAR" --home "$INSTALLED_HOME" scan --root "$root" --group "$group" --pc-kind "$kind" --name "$name" \
        --force --installed < /dev/null > /dev/null
done < "$HOME_DIR/pcs.tsv"
INSTALLED_TLS=$INSTALLED_HOME/CheckOut/TLS/installed.tls
"$VESKAR" --home "$INSTALLED_HOME" collect --all -o "$INSTALLED_TLS" > /dev/null
# The registry programs ("#KEYLIST": company, product, version, original file, PCs) of a collection.
keylist() {
    iconv -f CP949 -t UTF-8 "$1" | tr -d '\r' | awk -F'\t' '
        $0 == "#KEYLIST_START" { inside = 1; next }
        $0 == "#KEYLIST_END" { inside = 0 }
        inside { print }'
}
keylist "$TLS" > "$HOME_DIR/keylist-default.tsv"
keylist "$INSTALLED_TLS" > "$HOME_DIR/keylist-installed.tsv"
echo "   Registry programs the installed-programs lists add (company, product, version, PCs):"
awk -F'\t' 'NR == FNR { seen[$1 FS $2 FS $3 FS $4] = 1; next }
     !(($1 FS $2 FS $3 FS $4) in seen) { printf "   + %s | %s | %s | %s\n", $1, $2, $3, $5; ++added }
     END { if (!added) print "   (none)" }' "$HOME_DIR/keylist-default.tsv" "$HOME_DIR/keylist-installed.tsv"
echo
echo "   Draft reference data for the registry programs not known yet (veskar refdata suggest):"
"$VESKAR" --home "$INSTALLED_HOME" refdata suggest "$INSTALLED_TLS" | indent

echo
echo "Files written (under $HOME_DIR):"
{
    find "$HOME_DIR/CheckOut/IPT" -name '*.ipt' | sort
    echo "$TLS"
    echo "$RST"
    cat "$HOME_DIR/reports.txt"
} | sed "s|^$HOME_DIR/|   |"
[ -n "${VESKAR_DEMO_KEEP:-}" ] || echo "   (removed at exit; VESKAR_DEMO_KEEP=1 keeps them)"
echo
echo "demo: $PC_COUNT PCs built and scanned, one Macintosh IPT added, audited in $(($(date +%s) - START)) s"
