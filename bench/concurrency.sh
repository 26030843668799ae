#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# The concurrency rounds of tests/cli/ConcurrencyTest.cpp at full length, by hand (the test suite runs
# 20 of each): two edits, edit + delete, edit + company, two collects, two scans of one name, two
# updates, an update during a scan, and update and publish killed at random moments.
#   bash bench/concurrency.sh [BUILD_DIR] [ROUNDS]      (defaults: build, 200)
set -euo pipefail
build=${1:-build}
rounds=${2:-200}
test=$build/tests/test_cli
[ -x "$test" ] || { echo "no $test: build the tests first (make build)" >&2; exit 1; }
start=$(date +%s)
VESKAR_CONCURRENCY_ROUNDS=$rounds "$test" --gtest_filter='Concurrency.*' --gtest_output="xml:$build/concurrency.xml"
# The refusals per case (a refused program said so and exited 1; none lost a change).
grep -o '[a-z ]* refused" value="[0-9]*"' "$build/concurrency.xml" || true
echo "$rounds rounds each in $(( $(date +%s) - start )) s"
