#!/usr/bin/env bash
# Plays Larkspur against itself and writes the labelled positions that the
# full evaluation is tuned on: one line a position, its FEN, then [1.0],
# [0.5] or [0.0], the game's result for White.
#
#   tools/datagen.sh OUTPUT [OPTION VALUE ...]
#
# Builds larkspur-datagen in DATAGEN_BUILD (default build-datagen, a
# Release build without the tests) when it is missing or out of date, then
# runs it with the project's defaults: 12000 games (about a million
# positions), 5000 nodes a move, 4 random plies after each opening of
# tools/data/openings.epd, seed 1, and as many game-playing threads as
# LARKSPUR_JOBS (default: the cores available). Any option of
# larkspur-datagen given after OUTPUT overrides its default, for example
#
#   tools/datagen.sh positions-part2.txt --games 3000 --seed 2
#
# A run with the same options and job count writes the same file. Progress
# (games, positions, W/D/L, games abandoned) goes to standard error every
# ten seconds; the file holds every finished game at any moment.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ] || [ -z "$1" ] || [ "${1#-}" != "$1" ]; then
    echo "usage: tools/datagen.sh OUTPUT [OPTION VALUE ...]" >&2
    exit 2
fi
output=$1
shift
jobs=${LARKSPUR_JOBS:-$(nproc 2>/dev/null || echo 2)}
case $jobs in ''|*[!0-9]*|0) echo "LARKSPUR_JOBS must be a positive number, not '$jobs'" >&2; exit 2 ;; esac
cores=$(nproc 2>/dev/null || echo "$jobs")
threads=$((jobs < cores ? jobs : cores))

build=${DATAGEN_BUILD:-$root/build-datagen}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLARKSPUR_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target larkspur-datagen -j "$jobs" >/dev/null

exec "$build/larkspur-datagen" --games 12000 --nodes 5000 --random-plies 4 --seed 1 --threads "$threads" \
    --openings "$root/tools/data/openings.epd" --output "$output" "$@"
