#!/usr/bin/env bash
# Measures the speed of a build: perft 6 from the start, perft 5 from
# Kiwipete and the bench, each as leaves or nodes per second. Where
# Stockfish is installed (Debian's package puts it in /usr/games) it also
# runs Stockfish's "go perft 6" on one thread, alternately with Larkspur's
# perft 6, and prints the median whole-process times and their ratio.
#
# It is a measurement, never a test: it passes or fails nothing, and its
# figures move with the load of the machine. Compare builds by running them
# alternately on one machine, or by counting instructions (valgrind
# --tool=callgrind).
#
#   tools/speed.sh [BUILD_DIR [RUNS]]     (defaults: build, 5)
set -euo pipefail

build=${1:-build}
runs=${2:-5}
perft="$build/larkspur-perft"
bench="$build/larkspur-bench"
for tool in "$perft" "$bench"; do
    if [ ! -x "$tool" ]; then
        echo "speed.sh: $tool not found; build first (cmake --build $build)" >&2
        exit 2
    fi
done

start_fen="rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
kiwipete_fen="r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"

# Wall seconds of one run of the command, its output thrown away.
seconds() {
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null
    t1=$(date +%s%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }'
}

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "== perft 6, start position"
"$perft" "$start_fen" 6 | sed 's/^/   /'
echo "== perft 5, Kiwipete"
"$perft" "$kiwipete_fen" 5 | sed 's/^/   /'
echo "== bench"
"$bench" | grep -E '^(Time|Nodes)' | sed 's/^/   /'

stockfish=$(command -v stockfish || true)
[ -z "$stockfish" ] && [ -x /usr/games/stockfish ] && stockfish=/usr/games/stockfish
if [ -z "$stockfish" ]; then
    echo "== Stockfish is not installed; no comparison"
    exit 0
fi

stockfish_perft() { printf 'setoption name Threads value 1\ngo perft 6\nquit\n' | "$stockfish"; }

echo "== perft 6 from the start against Stockfish's go perft 6 (one thread), $runs runs each, alternately"
ours=""
theirs=""
for ((i = 0; i < runs; ++i)); do
    ours="$ours $(seconds "$perft" "$start_fen" 6)"
    theirs="$theirs $(seconds stockfish_perft)"
done
ours_median=$(echo "$ours" | median)
theirs_median=$(echo "$theirs" | median)
echo "   larkspur-perft:  $ours s (median $ours_median s)"
echo "   stockfish:      $theirs s (median $theirs_median s)"
awk -v a="$ours_median" -v b="$theirs_median" 'BEGIN { printf "   ratio of the medians, Larkspur / Stockfish: %.2f\n", a / b }'
