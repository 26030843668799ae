#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Takes the desktop program's screenshots for the README (docs/gui-*.png) on a virtual X display:
#
#   bash tests/gui/screenshots.sh [BUILD]      (BUILD: a build folder configured with the GUI, default build)
#
# Builds the sample PC ACCT-02 of samples/pcs.manifest with veskar-mkpc, gives a fresh home folder the
# packed sample reference data, and lets gui_screenshots scan that PC through the dialogs.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
cmake --build "$BUILD" -j2 --target gui_screenshots veskar-mkpc refdata_samples
WORK=$(mktemp -d "${TMPDIR:-/tmp}/veskar-shots.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/home"
cp "$BUILD"/refdata/*.dat "$WORK/home/"
"$BUILD/src/tools/veskar-mkpc" "$ROOT/samples/pcs.manifest" "$WORK/pcs" > "$WORK/pcs.tsv"
PC_ROOT=$(awk -F'\t' '$1 == "ACCT-02" { print $2 }' "$WORK/pcs.tsv")
[ -n "$PC_ROOT" ] || { echo "screenshots: ACCT-02 was not built" >&2; exit 1; }
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1100x720x24" \
    "$BUILD/tests/gui/gui_screenshots" "$WORK/home" "$PC_ROOT" "$ROOT/docs"

# The collection and result views over the sample organisation as the demo audits it.
VESKAR_DEMO_KEEP=1 TMPDIR="$WORK" bash "$ROOT/samples/demo.sh" "$BUILD" > "$WORK/demo.log"
ORG_HOME=$(ls -d "$WORK"/veskar-demo.* | head -1)
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1100x800x24" \
    "$BUILD/tests/gui/gui_screenshots" --views "$ORG_HOME" "$ROOT/docs"
