#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs each libFuzzer program of BUILD for SECONDS, one after the other, over a working copy of its seed
# corpus, and prints how many inputs each tried. Exit status 1 when any of them found a crash.
#
#   bash tests/fuzz/run.sh BUILD SECONDS [NAME...]
set -uo pipefail

BUILD=${1:?build folder}
SECONDS_EACH=${2:-60}
shift 2 || true
SOURCE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for program in "$BUILD"/tests/fuzz/fuzz_*; do
        [ -x "$program" ] && names+=("$(basename "$program" | sed 's/^fuzz_//')")
    done
fi

# The entry points write their input to a file and save what loads: on a memory file system the syncs
# of every save cost nothing.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

# Leaks inside third-party libraries that the entry points cannot free (see tests/lsan.supp).
export LSAN_OPTIONS="suppressions=$SOURCE/../lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

failed=0
summary=""
for name in "${names[@]}"; do
    program="$BUILD/tests/fuzz/fuzz_$name"
    work="$BUILD/corpus/$name"
    crashes="$BUILD/crashes/$name"
    mkdir -p "$work" "$crashes"
    [ -d "$SOURCE/corpus/$name" ] && cp -rn "$SOURCE/corpus/$name/." "$work/"
    log="$BUILD/fuzz_$name.log"
    echo "fuzz: $name for ${SECONDS_EACH}s"
    "$program" -max_total_time="$SECONDS_EACH" -print_final_stats=1 -artifact_prefix="$crashes/" \
        -close_fd_mask=3 ${FUZZ_ARGS:-} "$work" >"$log" 2>&1
    status=$?
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
    # slow-unit-* files only say an input took long (on a busy machine, any may); they are not faults.
    found=$(find "$crashes" -type f ! -name 'slow-unit-*' | wc -l)
    summary+=$(printf '%-14s %12s executions  %s crash inputs in %s' "$name" "${runs:-?}" "$found" "$crashes")$'\n'
    if [ $status -ne 0 ] || [ "$found" -gt 0 ]; then
        failed=1
        echo "fuzz: $name stopped with status $status; see $log" >&2
    fi
done
printf '%s' "$summary"
exit $failed
