#!/bin/sh
# The engine under a real UCI client: fastchess's protocol compliance check
# must pass every step. fastchess is no part of the project; the check is
# skipped (exit 77) when it is not found.
#   uci_compliance.sh ENGINE
# fastchess is taken from $FASTCHESS, else ../fastchess/fastchess beside the
# checkout.
set -u
engine=$1
checkout=$(cd "$(dirname "$0")/../.." && pwd)
fastchess=${FASTCHESS:-$checkout/../fastchess/fastchess}
if [ ! -x "$fastchess" ]; then
    echo "skipped: this test needs fastchess, a UCI match runner (its source:" \
         "https://github.com/Disservin/fastchess; build it with 'make' there)." \
         "Set FASTCHESS to the program it builds, or put it at $fastchess."
    exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# fastchess writes a config file where it runs.
out=$(cd "$dir" && timeout 300 "$fastchess" --compliance "$engine" 2>&1)
status=$?
echo "$out" | tail -n 3
if [ $status -ne 0 ] || ! echo "$out" | grep -q "Engine passed all compliance checks"; then
    echo "$out" | grep -v Passed
    exit 1
fi
