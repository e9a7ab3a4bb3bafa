#!/usr/bin/env bash
# Self-play soak: the sanitizer build of the program plays itself (-pC) to
# the end of the game, many games at small depths and some at the default
# depth, and larkspur-selfplay-check judges every move and the verdict with
# the separate reference rules.
#
#   tools/soak.sh [GAMES] [DEFAULT_DEPTH_GAMES]     defaults 60 and 4
#   tools/soak.sh --uci [GAMES]                     default 32
#
# Games differ by a few random legal opening moves typed in force mode
# (-pS) before "go"; game N always gets the same opening and depth. The
# program seeds its random choices from the clock, so a game played again
# may differ: the input (game-N.in) and transcript (game-N.out) of every
# game are kept in the build folder's soak/ for that reason. LARKSPUR_JOBS sets the number of games played
# at once and of compilers (default: the cores available); SOAK_BUILD the sanitizer build folder to use (default
# build-asan; it is configured as a Debug build with the sanitizers and the
# two programs are built in it).
#
# With --uci the program plays itself over UCI on 4 threads (fewer when
# LARKSPUR_JOBS is smaller, and then as many games at once as the jobs
# leave room for), built with
# ThreadSanitizer (SOAK_BUILD default build-tsan, configured as a
# RelWithDebInfo build with it): one process a game, from the same
# openings, each move asked for with "position startpos moves ..." and a
# go that ends by depth, move time, node count or a "stop" after an
# infinite search, in turn, and every second pair of games on a 1 MB table.
# After each bestmove larkspur-selfplay-check --moves judges the move and
# its ponder move and says whether the game has ended. A game fails on an
# illegal move, a sanitizer report or any other output on standard error,
# an exit status other than 0, a silence of 120 s or a game longer than 10
# minutes; one that reaches 400 plies is stopped there. The moves
# (uci-N.moves) and the dialogue (uci-N.log, "> " before what was sent) of
# every game are kept in soak/.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
case ${1:-} in
    --uci|--uci-game) build=${SOAK_BUILD:-$root/build-tsan} ;;
    *) build=${SOAK_BUILD:-$root/build-asan} ;;
esac
case $build in /*) ;; *) build=$root/$build ;; esac
out=$build/soak

# One game over UCI: soak.sh --uci-game N.
if [ "${1:-}" = "--uci-game" ]; then
    n=$2
    check=$build/larkspur-selfplay-check
    plies=$((n % 9))
    opening=$("$check" --opening "$plies" "$n")
    case $((n % 4)) in
        0) go="go depth $((3 + n / 4 % 2))" ;;
        1) go="go movetime 50" ;;
        2) go="go nodes 20000" ;;
        *) go="go infinite" ;;
    esac
    hash=$([ $((n / 2 % 2)) -eq 1 ] && echo 1 || echo 24)
    threads=${SOAK_THREADS:-4}
    label="uci threads=$threads ${go#go } hash=$hash opening=$plies"
    log=$out/uci-$n.log
    err=$out/uci-$n.err
    list=$out/uci-$n.moves
    : >"$log"
    for m in $opening; do echo "$m"; done >"$list"
    # A write to a program that has died fails instead of ending this game.
    trap '' PIPE
    coproc ENGINE { exec timeout -k 5 600 "$build/larkspur" 2>"$err"; }
    engine=$ENGINE_PID
    # Fixed descriptors, the coprocess's own closed: they vanish when it ends.
    exec 5<&"${ENGINE[0]}" 6>&"${ENGINE[1]}"
    eval "exec ${ENGINE[0]}<&- ${ENGINE[1]}>&-"
    send() { printf '> %s\n' "$1" >>"$log"; printf '%s\n' "$1" 2>/dev/null >&6; }
    # Reads the program's lines into the log until one starts with $1 (kept
    # in $reply); false at the end of its output or after 120 s of silence,
    # saying which in $silence.
    expect() {
        local status=0
        while IFS= read -r -t 120 reply <&5 || { status=$?; false; }; do
            printf '%s\n' "$reply" >>"$log"
            case $reply in "$1"*) return 0 ;; esac
        done
        silence=$([ "$status" -gt 128 ] && echo "silent for 120 s" || echo "output ended")
        return 1
    }
    fault=""
    summary=""
    silence="it stopped reading"
    if ! { send uci && expect uciok && send "setoption name Threads value $threads" &&
           send "setoption name Hash value $hash" && send ucinewgame && send isready && expect readyok; }; then
        fault="no uciok or readyok: $silence"
    fi
    moves=$opening
    while [ -z "$fault" ]; do
        if [ "$(wc -l <"$list")" -ge 400 ]; then
            summary="ok plies=400 engine-moves=$((400 - plies)) result=unfinished"
            break
        fi
        if ! send "position startpos${moves:+ moves $moves}" || ! send "$go"; then
            fault="the program stopped reading"
            break
        fi
        if [ "$go" = "go infinite" ]; then
            sleep 0.05
            send stop || true
        fi
        if ! expect bestmove; then
            fault="no bestmove after $(wc -l <"$list") plies: $silence"
            break
        fi
        read -r _ move word ponder _ <<<"$reply"
        [ "${word:-}" = ponder ] || ponder=""
        echo "$move" >>"$list"
        moves="${moves:+$moves }$move"
        status=0
        verdict=$("$check" --moves "$list" ${ponder:+"$ponder"}) || status=$?
        case $status in
            0) summary="${verdict%% result=*} engine-moves=$(($(wc -l <"$list") - plies)) result=${verdict#* result=}"
               break ;;
            3) ;;
            *) fault=$verdict; break ;;
        esac
    done
    send quit || true
    exec 5<&- 6>&-
    # A program that has failed may not read "quit" any more.
    [ -z "$fault" ] || kill "$engine" 2>/dev/null || true
    status=0
    wait "$engine" || status=$?
    if [ -n "$fault" ] || [ "$status" -ne 0 ] || [ -s "$err" ]; then
        echo "game $n $label FAILED exit=$status ${fault:-$summary}"
        head -n 5 "$err" | sed "s/^/game $n   stderr: /"
    else
        echo "game $n $label $summary"
    fi
    exit 0
fi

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

uci=false
if [ "${1:-}" = "--uci" ]; then
    uci=true
    shift
    games=${1:-32}
    deep_games=0
else
    games=${1:-60}
    deep_games=${2:-4}
fi
jobs=${LARKSPUR_JOBS:-$(nproc 2>/dev/null || echo 2)}
for v in "$games" "$deep_games" "$jobs"; do
    case $v in ''|*[!0-9]*) echo "usage: $0 [GAMES] [DEFAULT_DEPTH_GAMES] | --uci [GAMES]" >&2; exit 2 ;; esac
done

if $uci; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLARKSPUR_SANITIZE=OFF \
        -DLARKSPUR_SANITIZE_THREAD=ON >/dev/null
    # Every report is a failure: the program ends at the first with status 66.
    export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1 exitcode=66 second_deadlock_stack=1}
else
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DLARKSPUR_SANITIZE=ON >/dev/null
fi
cmake --build "$build" -j"$jobs" --target larkspur larkspur-selfplay-check >/dev/null

rm -rf "$out"
mkdir -p "$out"
start=$(date +%s)
if $uci; then
    # Threads and games at once within the job count: each game's threads
    # count as jobs.
    SOAK_THREADS=$((jobs < 4 ? jobs : 4))
    export SOAK_THREADS
    seq 1 "$games" | xargs -P "$((jobs / SOAK_THREADS))" -L 1 "$0" --uci-game | tee "$out/results.txt"
else
    {
        n=1
        while [ "$n" -le "$deep_games" ]; do echo "$n 0"; n=$((n + 1)); done
        while [ "$n" -le $((deep_games + games)) ]; do echo "$n $((n % 3 + 1))"; n=$((n + 1)); done
    } | xargs -P "$jobs" -L 1 sh -c '"$0" --game "$1" "$2"' "$0" | tee "$out/results.txt"
fi

end=$(date +%s)
total=$(grep -c '^game [0-9]* [du]' "$out/results.txt" || true)
failed=$(grep -c 'FAILED' "$out/results.txt" || true)
echo "soak: $total games in $((end - start)) s, $failed failed"
grep '^game [0-9]* [du]' "$out/results.txt" | sed -n 's/ disagreements=.*//; s/.* result=//p' |
    sort | uniq -c | sed 's/^/soak: /'
$uci || echo "soak: $(grep -c '   disagreement:' "$out/results.txt" || true) draw-claim disagreements"
[ "$failed" -eq 0 ] && [ "$total" -eq "$((deep_games + games))" ]
