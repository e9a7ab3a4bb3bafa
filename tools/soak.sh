#!/bin/sh
# Self-play soak: the sanitizer build of the program plays itself (-pC) to
# the end of the game, many games at small depths and some at the default
# depth, and larkspur-selfplay-check judges every move and the verdict with
# the separate reference rules.
#
#   tools/soak.sh [GAMES] [DEFAULT_DEPTH_GAMES]     defaults 60 and 4
#
# Games differ by a few random legal opening moves typed in force mode
# (-pS) before "go"; game N always gets the same opening and depth. The
# program seeds its random choices from the clock, so a game played again
# may differ: the input (game-N.in) and transcript (game-N.out) of every
# game are kept in the build folder's soak/ for that reason. LARKSPUR_JOBS sets the number of games played
# at once and of compilers (default: the cores available); SOAK_BUILD the sanitizer build folder to use (default
# build-asan; it is configured as a Debug build with the sanitizers and the
# two programs are built in it).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${SOAK_BUILD:-$root/build-asan}
case $build in /*) ;; *) build=$root/$build ;; esac
out=$build/soak

# One game: soak.sh --game N DEPTH (DEPTH 0 = the program's default).
if [ "${1:-}" = "--game" ]; then
    n=$2
    depth=$3
    plies=$((n % 9))
    opening=$("$build/larkspur-selfplay-check" --opening "$plies" "$n")
    {
        for m in $opening; do echo "$m"; done
        [ "$depth" -eq 0 ] || echo "sd $depth"
        echo white
        echo go
    } >"$out/game-$n.in"
    status=0
    timeout 1800 "$build/larkspur" -pC -pS <"$out/game-$n.in" >"$out/game-$n.out" 2>"$out/game-$n.err" || status=$?
    # shellcheck disable=SC2086
    verdict=$("$build/larkspur-selfplay-check" "$out/game-$n.out" $opening) || true
    summary=$(echo "$verdict" | tail -n 1)
    label="depth=$([ "$depth" -eq 0 ] && echo default || echo "$depth") opening=$plies"
    if [ "$status" -ne 0 ] || [ -s "$out/game-$n.err" ] || [ "${summary%% *}" != ok ]; then
        echo "game $n $label FAILED exit=$status $summary"
        echo "$verdict" | grep -E '^(error|disagreement):' | sed "s/^/game $n   /" || true
        head -n 5 "$out/game-$n.err" | sed "s/^/game $n   stderr: /"
    else
        echo "game $n $label $summary"
        echo "$verdict" | grep -E '^disagreement:' | sed "s/^/game $n   /" || true
    fi
    exit 0
fi

games=${1:-60}
deep_games=${2:-4}
jobs=${LARKSPUR_JOBS:-$(nproc 2>/dev/null || echo 2)}
for v in "$games" "$deep_games" "$jobs"; do
    case $v in ''|*[!0-9]*) echo "usage: $0 [GAMES] [DEFAULT_DEPTH_GAMES]" >&2; exit 2 ;; esac
done

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DLARKSPUR_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$jobs" --target larkspur larkspur-selfplay-check >/dev/null

rm -rf "$out"
mkdir -p "$out"
start=$(date +%s)
{
    n=1
    while [ "$n" -le "$deep_games" ]; do echo "$n 0"; n=$((n + 1)); done
    while [ "$n" -le $((deep_games + games)) ]; do echo "$n $((n % 3 + 1))"; n=$((n + 1)); done
} | xargs -P "$jobs" -L 1 sh -c '"$0" --game "$1" "$2"' "$0" | tee "$out/results.txt"

end=$(date +%s)
total=$(grep -c '^game [0-9]* depth' "$out/results.txt" || true)
failed=$(grep -c 'FAILED' "$out/results.txt" || true)
echo "soak: $total games in $((end - start)) s, $failed failed"
grep '^game [0-9]* depth' "$out/results.txt" | sed -n 's/.* result=\([^ ]* *[^ ]*\) disagreements.*/\1/p' |
    sort | uniq -c | sed 's/^/soak: /'
echo "soak: $(grep -c '   disagreement:' "$out/results.txt" || true) draw-claim disagreements"
[ "$failed" -eq 0 ]
