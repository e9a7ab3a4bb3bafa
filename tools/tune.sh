#!/usr/bin/env bash
# Tunes the full evaluation's weights on labelled positions (larkspur-tune)
# with the project's settings: quiet positions only (the capture search
# gives the static score), seed 1, steps from 2 down to 1, at most 100
# passes, LARKSPUR_JOBS threads (at most 64). With two data files or more, the
# last is held out: the weights kept are those of the pass that scored best
# on it, and five passes without a new best end the search. The weights are
# written to build/tuned-weights.h; copied over src/eval/fulldefaults.h
# they become the engine's.
#
#   tools/tune.sh [DATA...] [-- MORE OPTIONS FOR larkspur-tune]
#
# DATA: files of one position a line, a FEN, a space, then [1.0], [0.5] or
# [0.0], the game's result for White, each file from other games than the
# others (default: ../data/positions-*.txt beside the checkout).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${LARKSPUR_JOBS:-$(nproc 2>/dev/null || echo 2)}
case $jobs in ''|*[!0-9]*|0) echo "LARKSPUR_JOBS must be a positive number, not '$jobs'" >&2; exit 2 ;; esac
threads=$(( jobs < 64 ? jobs : 64 ))

data=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do data+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
if [ ${#data[@]} -eq 0 ]; then
  shopt -s nullglob
  data=(../data/positions-*.txt)
  shopt -u nullglob
fi
if [ ${#data[@]} -eq 0 ]; then
  echo "no positions: give the files, or put positions-*.txt in ../data beside the checkout" >&2
  exit 2
fi
held=()
if [ ${#data[@]} -ge 2 ]; then
  held=(-held "${data[-1]}")
  unset 'data[-1]'
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs" --target larkspur-tune >/dev/null
exec build/larkspur-tune -quiet filter -seed 1 -step 2 -passes 100 -patience 5 -threads "$threads" \
  ${held[@]+"${held[@]}"} -o build/tuned-weights.h "$@" "${data[@]}"
