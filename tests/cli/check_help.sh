#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Asking for help changes nothing: "veskar COMMAND --help" (and every subcommand's) answers 0 with its
# usage on stdout, and leaves the home, data, config and working folders as empty as it found them.
#
#   bash tests/cli/check_help.sh VESKAR
set -uo pipefail
VESKAR=$1
failures=0
fail() {
    echo "check_help: $*" >&2
    failures=$((failures + 1))
}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veskar-help.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/empty"
run() {
    (cd "$WORK/empty" && env -u VESKAR_HOME HOME="$WORK/empty" XDG_DATA_HOME="$WORK/empty/data" \
        XDG_CONFIG_HOME="$WORK/empty/config" XDG_CACHE_HOME="$WORK/empty/cache" XDG_STATE_HOME="$WORK/empty/state" \
        TMPDIR="$WORK/empty" "$VESKAR" "$@")
}
# The first words of the lines under a "Commands:" or "Subcommands:" heading, up to the next blank line.
listed() { awk -v heading="$1" '$0 == heading { on = 1; next } on && /^$/ { exit } on { print $1 }'; }

commands=$(run --help | listed "Commands:")
[ -n "$commands" ] || fail "veskar --help lists no command"
asked=()
for command in $commands; do
    asked+=("$command")
    subs=$(run "$command" --help | listed "Subcommands:")
    for sub in $subs; do asked+=("$command $sub"); done
done
for words in "${asked[@]}"; do
    for option in --help -h; do
        # shellcheck disable=SC2086
        out=$(run $words $option 2> "$WORK/err")
        status=$?
        [ "$status" -eq 0 ] || fail "veskar $words $option: exit status $status ($(cat "$WORK/err"))"
        [[ "$out" == usage:* ]] || fail "veskar $words $option printed no usage on stdout"
        [ ! -s "$WORK/err" ] || fail "veskar $words $option wrote to stderr: $(cat "$WORK/err")"
        left=$(find "$WORK/empty" -mindepth 1)
        [ -z "$left" ] || { fail "veskar $words $option left on disk: $left"; rm -rf "${WORK:?}/empty"/* "$WORK"/empty/.[!.]*; }
    done
done
[ "${#asked[@]}" -gt 12 ] || fail "only ${#asked[@]} commands and subcommands found"

[ "$failures" -eq 0 ] || exit 1
echo "check_help: ${#asked[@]} commands and subcommands, none left anything on disk"
