#!/bin/sh
# Plays larkspur against Fairy-Max in xboard's match mode on a virtual
# display, then reads xboard's debug log and reports how every game ended.
#
# Needs xboard, xvfb and fairymax (Debian packages of the same names);
# they are for this check only and no part of the build.
#
#   tools/xboard-match.sh [-e ENGINE] [-g GAMES] [-c white|black]
#                         [-t MINUTES -m MOVES | -s MM:SS] [-o DIR]
#
#   -e  the larkspur binary (default: build/larkspur)
#   -g  games to play (default 2); xboard alternates the colours, the first
#       game with larkspur on the side given by -c (default white)
#   -t  minutes per session and -m moves per session (default 1 and 40)
#   -s  fixed time per move instead, as minutes:seconds (e.g. 0:02); start
#       these matches with -c white: Fairy-Max as the first engine under a
#       fixed time never answers its first "go"
#   -o  where the logs, the games and the report go (default: a new
#       directory under /tmp)
#
# Exit status: 0 when every game finished without an illegal move, a crash,
# a hang or a loss on time by larkspur; 1 otherwise.
set -eu

engine=build/larkspur
games=2
colour=white
minutes=1
moves=40
searchTime=
out=

while getopts e:g:c:t:m:s:o: opt; do
    case $opt in
    e) engine=$OPTARG ;;
    g) games=$OPTARG ;;
    c) colour=$OPTARG ;;
    t) minutes=$OPTARG ;;
    m) moves=$OPTARG ;;
    s) searchTime=$OPTARG ;;
    o) out=$OPTARG ;;
    *) sed -n '2,20s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
    esac
done

case $games in ''|*[!0-9]*) echo "games must be a number: $games" >&2; exit 2 ;; esac
case $colour in white|black) ;; *) echo "colour must be white or black: $colour" >&2; exit 2 ;; esac
for tool in xvfb-run /usr/games/xboard /usr/games/fairymax; do
    command -v "$tool" >/dev/null 2>&1 || { echo "missing $tool" >&2; exit 2; }
done
[ -x "$engine" ] || { echo "no engine at $engine" >&2; exit 2; }

engine=$(cd "$(dirname "$engine")" && pwd)/$(basename "$engine")
if [ -z "$out" ]; then
    out=$(mktemp -d /tmp/larkspur-match.XXXXXX)
else
    mkdir -p "$out"
    out=$(cd "$out" && pwd)
fi
debugLog=$out/xboard.debug
pgn=$out/games.pgn
: >"$pgn"

if [ -n "$searchTime" ]; then
    clock="-st $searchTime"
else
    clock="-tc $minutes -mps $moves"
fi

# xboard starts each engine in its own directory, given apart from the
# command, so no path ever passes through a shell inside xboard.
if [ "$colour" = white ]; then
    who=first
    first="-fcp ./$(basename "$engine") -fd $(dirname "$engine")"
    second="-scp /usr/games/fairymax"
else
    who=second
    first="-fcp /usr/games/fairymax"
    second="-scp ./$(basename "$engine") -sd $(dirname "$engine")"
fi

echo "Playing $games game(s), larkspur $colour first, clock: $clock; logs in $out"
# The whole match must end in time even if an engine hangs: a game takes a
# few minutes at most at these clocks.
limit=$((games * 600 + 60))
status=0
# shellcheck disable=SC2086  # the option groups are meant to split into words
timeout "$limit" xvfb-run -a /usr/games/xboard \
    $first $second $clock \
    -matchGames "$games" -autoCallFlag true -testClaims true -checkMates true \
    -xpopup -xexit -noGUI -debug -nameOfDebugFile "$debugLog" -saveGameFile "$pgn" \
    >"$out/xboard.out" 2>&1 || status=$?

report=$out/report.txt
{
    echo "xboard exit status: $status"
    echo "games recorded: $(grep -c '^\[Result ' "$pgn" || true)"
    echo "results (White, Black, result, how it ended):"
    awk '
        /^\[White /  { white = $0; sub(/^\[White "/, "", white); sub(/"\]$/, "", white) }
        /^\[Black /  { black = $0; sub(/^\[Black "/, "", black); sub(/"\]$/, "", black) }
        /^\[Result / { result = $0; sub(/^\[Result "/, "", result); sub(/"\]$/, "", result) }
        /^\{/ || / \{/ { line = $0 }
        /^$/ && result != "" && line != "" { print "  " white " - " black ": " result "  " line; result = ""; line = "" }
        END { if (result != "") print "  " white " - " black ": " result "  " line }
    ' "$pgn" | sed 's/^\(.*\)\({[^}]*}\).*$/\1\2/'
    # From the last line xboard sent to larkspur until its move, against the
    # clock xboard last told it (time is in centiseconds, the log in ms).
    awk -v who="$who" '
        $2 == ">" who || $2 == ">" who ":" {
            if ($0 ~ / time [0-9]+$/) clock = $NF + 0
            sent = $1 + 0
        }
        ($2 == "<" who || $2 == "<" who ":") && $0 ~ /: move / {
            think = $1 - sent
            moves++
            if (think > longest) { longest = think; longestClock = clock }
            left = clock * 10 - think
            if (moves == 1 || left < leastLeft) leastLeft = left
        }
        END {
            printf "larkspur moves: %d; longest think %d ms (clock then %d cs); ", moves, longest, longestClock
            printf "least clock left after a move %d ms\n", leastLeft
        }
    ' "$debugLog"
    echo "larkspur lines xboard found wrong or illegal:"
    grep -n -i "illegal move\|false claim\|forfeit" "$debugLog" | grep -v "^[0-9]*:.*>" | head -20 || true
    echo "every game end xboard logged (time losses, crashes and hangs show here):"
    grep '^GameEnds([0-9]*, [^(]' "$debugLog" | sed 's/^/  /' || true
    grep "^xboard:" "$out/xboard.out" || true
} >"$report"
cat "$report"

if [ "$status" -ne 0 ]; then exit 1; fi
if grep -q -i "illegal move\|false claim\|exited unexpectedly\|on time\|error writing\|error reading" "$pgn" "$debugLog"; then exit 1; fi
exit 0
