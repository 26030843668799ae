#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The bash completion driven as bash drives it (COMP_WORDS, COMP_CWORD, the function that "complete -p"
# names), with the built veskar on PATH: commands, subcommands, options, option values and files by kind.
#
#   bash tests/cli/check_completion.sh COMPLETION_FILE VESKAR
set -uo pipefail
COMPLETION=$1
VESKAR=$2
failures=0
fail() {
    echo "check_completion: $*" >&2
    failures=$((failures + 1))
}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veskar-completion.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/bin" "$WORK/home" "$WORK/files/sub"
ln -s "$VESKAR" "$WORK/bin/veskar"
export PATH="$WORK/bin:$PATH" HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/data"
unset VESKAR_HOME
cd "$WORK/files" && touch a.ipt B.IPT c.tls d.rst e.txt

# shellcheck source=/dev/null
source "$COMPLETION"
function=$(complete -p veskar 2>/dev/null | sed -n 's/.*-F \([^ ]*\) veskar$/\1/p')
[ -n "$function" ] || { fail "no completion for veskar after sourcing $COMPLETION"; exit 1; }

# The completions of a command line typed up to its end (a trailing space starts a new word), sorted.
completions() {
    read -ra COMP_WORDS <<< "$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$1
    COMP_POINT=${#1}
    COMPREPLY=()
    "$function" veskar "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' '
}
expect() {
    local got
    got=$(completions "$1")
    [ "$got" = "$2" ] || fail "\"$1\": got \"$got\", expected \"$2\""
}
expect_has() {
    local got word
    got=" $(completions "$1") "
    for word in $2; do [[ $got == *" $word "* ]] || fail "\"$1\": \"$word\" missing from \"$got\""; done
}

commands=$(veskar --help | awk '$0 == "Commands:" { on = 1; next } on && /^$/ { exit } on { print $1 }' | sort | paste -sd ' ')
expect "veskar " "$commands"
expect "veskar --home sub " "$commands"
expect "veskar re" "refdata report result"
expect "veskar --" "--help --home --version"
expect "veskar refdata " "check keygen pack publish suggest unpack update"
expect "veskar result " "company delete make set"
expect_has "veskar scan --" "--root --image --partition --group --pc-kind --name --detail --force --help"
expect_has "veskar result make c.tls --ch" "--check-dept --checker"
expect_has "veskar refdata update --" "--url --check"
expect "veskar scan --pc-kind " "assembled brand"
expect "veskar report d.rst --kind sheet" "sheet sheet-prices"
expect "veskar scan --group " ""
# Files by kind (any letter case), folders always; a later word takes any file.
expect "veskar show " "B.IPT a.ipt c.tls d.rst sub"
expect "veskar collect " "B.IPT a.ipt sub"
expect "veskar collect a.ipt " "B.IPT a.ipt sub"
expect "veskar result make " "c.tls sub"
expect "veskar result set " "d.rst sub"
expect "veskar report " "d.rst sub"
expect "veskar report d.rst --out " "sub"
expect "veskar export a.ipt " "B.IPT a.ipt c.tls d.rst e.txt sub"
expect "veskar show c" "c.tls"
[ -z "$(find "$WORK/home" -mindepth 1)" ] || fail "completing left files in the home folder: $(find "$WORK/home" -mindepth 1)"

[ "$failures" -eq 0 ] || exit 1
echo "check_completion: all completions as expected"
