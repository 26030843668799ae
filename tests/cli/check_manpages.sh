#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The manual pages: every command and subcommand that the built veskar lists in its help has its section
# in veskar(1) (".SS COMMAND", ".SS COMMAND SUB"), every option its help names appears in that page, and
# each page formats without a warning.
#
#   bash tests/cli/check_manpages.sh SOURCE_DIR VESKAR
set -uo pipefail
SOURCE=$1
VESKAR=$2
failures=0
fail() {
    echo "check_manpages: $*" >&2
    failures=$((failures + 1))
}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/veskar-man.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export HOME=$WORK XDG_DATA_HOME=$WORK/data
unset VESKAR_HOME
PAGE=$SOURCE/dist/man/veskar.1
listed() { awk -v heading="$1" '$0 == heading { on = 1; next } on && /^$/ { exit } on { print $1 }'; }
# A page's text with the roff escapes of a hyphen undone.
text=$(sed 's/\\-/-/g' "$PAGE")

commands=$("$VESKAR" --help | listed "Commands:")
[ -n "$commands" ] || fail "veskar --help lists no command"
for command in $commands; do
    grep -qx ".SS $command" "$PAGE" || fail "veskar.1 has no section for \"$command\""
    for sub in $("$VESKAR" "$command" --help | listed "Subcommands:"); do
        grep -qx ".SS $command $sub" "$PAGE" || fail "veskar.1 has no section for \"$command $sub\""
        words+=("$command $sub")
    done
    words+=("$command")
done
for w in "${words[@]}"; do
    # shellcheck disable=SC2086
    for option in $("$VESKAR" $w --help | grep -oE -- '(^|[][ |])--[a-z][a-z-]*' | sed 's/^[][ |]*//' | sort -u); do
        [[ $text == *"$option"* ]] || fail "veskar.1 does not name $option of \"veskar $w\""
    done
done

for page in veskar veskar-gui veskar-mkpc; do
    file=$SOURCE/dist/man/$page.1
    [ -f "$file" ] || { fail "no manual page $page.1"; continue; }
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
    for heading in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES; do
        grep -q "^\.SH \"\\?$heading" "$file" || fail "$page.1 has no $heading section"
    done
done

[ "$failures" -eq 0 ] || exit 1
echo "check_manpages: every command has its section"
