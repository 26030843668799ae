#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs every benchmark program (each prints its own measurements against its target).
set -euo pipefail
build=${1:-build-bench}
work=$(mktemp -d /tmp/veskar-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$work"
done
