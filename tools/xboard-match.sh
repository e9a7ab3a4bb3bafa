#!/usr/bin/env bash
# Plays larkspur against Fairy-Max under xboard on a virtual display, one
# xboard per game, several games at once if asked, then reads each game's
# xboard debug log and prints a table of how every game went.
#
# Needs xboard, xvfb and fairymax (Debian packages of the same names); they
# are for this check only and no part of the build.
#
#   tools/xboard-match.sh [-e CMD] [-name NAME] [-opp CMD] [-n GAMES] [-j JOBS]
#                         [-c white|black] [-tc MIN [-mps N | -inc SEC] | -st SEC]
#                         [-openings FILE | -noopenings] [-first K]
#                         [-limit SEC] [-ponder] [-cores N] [-o DIR]
#
#   -e      the engine under test, a path and any arguments (default:
#           build/larkspur); it runs in its own directory
#   -name   what the table calls it (default: the program's file name)
#   -opp    the opponent, a path and any arguments (default: /usr/games/fairymax)
#   -n      games to play (default 2; -g is the same)
#   -j      games played at once, each by its own xboard (default 1)
#   -c      the engine's colour in the first game (default white); the colours
#           alternate from game to game
#   -tc MIN -mps N   N moves in MIN minutes, repeating (default -tc 1 -mps 40;
#           MIN may be m:ss); -mps 0 means sudden death
#   -tc MIN -inc SEC sudden death with SEC seconds (e.g. 0.1) added per move (-inc 0:
#           plain sudden death)
#   -st SEC fixed time per move, in whole seconds
#   -openings FILE  start positions, one FEN or EPD a line (default:
#           ../shared/openings.epd beside the checkout when present, else
#           tools/data/openings.epd); games 2k-1 and 2k play position
#           FIRST+k-1 (cycling through the file), once with each colour.
#           The engines get the position with setboard.
#   -noopenings     every game from the initial position
#   -first  the first position's line number in the file (default 1)
#   -limit  seconds after which a game counts as hung and is stopped
#           (default: what 200 moves a side could take on the clock, plus 60)
#   -ponder both engines think on the opponent's time (xboard sends "hard";
#           without it, "easy")
#   -cores  the processors xboard offers each engine that announces smp=1
#           (xboard sends "cores N"; default: none sent)
#   -o      where the logs, games and the table go (default: a new
#           directory under /tmp)
#
# The table gives for each game: the engine's colour, the position's line,
# the result and the reason as xboard logged it, the score from the engine's
# view, its moves, its longest think (from the last line xboard sent it to
# its move line) against the budget for that move, how many moves went over
# their budget, and the least clock it had left after a move. The budget is
# the one the engine printed, when a line of its output before the move
# holds "budget N" (milliseconds); otherwise the one the clock implies:
# the fixed time, the clock divided by the moves left to the next control,
# or in sudden death a thirtieth of the clock plus the increment.
#
# Games are played to their end, whatever the settings file of the user
# holds: xboard runs with adjudication off and saves no settings (with its
# loss adjudication on, xboard 4.9 ends games from a loaded position after
# a few moves, taking a side for a bare king).
#
# Incidents of the opponent are shown and counted apart ("opponent-...").
# Fairy-Max is started under "setarch -R": with its memory layout left to
# chance it sometimes crashes or never answers its first "go".
#
# Exit status: 0 when the engine under test had no loss on time, illegal
# move, false claim, crash or broken pipe, and no game hung; 1 otherwise;
# 2 when the match could not be set up.
set -euo pipefail

usage() { sed -n '2,/^$/s/^# \{0,1\}//p' "$0" >&2; exit 2; }

here=$(cd "$(dirname "$0")" && pwd)
engineCmd=build/larkspur
name=
oppCmd=/usr/games/fairymax
games=2
jobs=1
colour=white
tc=1
mps=40
inc=
st=
openings=
useOpenings=1
first=1
limit=
ponder=false
cores=
out=

while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || case $1 in -noopenings|-ponder) ;; *) usage ;; esac
    case $1 in
    -e) engineCmd=$2 ;;
    -name) name=$2 ;;
    -opp) oppCmd=$2 ;;
    -n|-g) games=$2 ;;
    -j) jobs=$2 ;;
    -c) colour=$2 ;;
    -tc) tc=$2 ;;
    -mps) mps=$2 ;;
    -inc) inc=$2 ;;
    -st) st=$2 ;;
    -openings) openings=$2 ;;
    -noopenings) useOpenings=0; shift; continue ;;
    -ponder) ponder=true; shift; continue ;;
    -cores) cores=$2 ;;
    -first) first=$2 ;;
    -limit) limit=$2 ;;
    -o) out=$2 ;;
    *) usage ;;
    esac
    shift 2
done

number() { case $2 in ''|*[!0-9]*) echo "$1 must be a whole number: $2" >&2; exit 2 ;; esac; }
number -n "$games"; number -j "$jobs"; number -mps "$mps"; number -first "$first"
case ${inc:-0} in *[!0-9.]*|*.*.*|.*) echo "-inc must be seconds, a whole or decimal number: $inc" >&2; exit 2 ;; esac
[ -z "$st" ] || number -st "$st"
[ -z "$limit" ] || number -limit "$limit"
[ -z "$cores" ] || number -cores "$cores"
[ "$jobs" -ge 1 ] || jobs=1
case $colour in white|black) ;; *) echo "colour must be white or black: $colour" >&2; exit 2 ;; esac
case $tc in *[!0-9:]*|'') echo "-tc must be minutes or m:ss: $tc" >&2; exit 2 ;; esac
for tool in Xvfb /usr/games/xboard timeout; do
    command -v "$tool" >/dev/null 2>&1 || { echo "missing $tool (Debian packages xvfb and xboard)" >&2; exit 2; }
done

# A command is a program and its arguments; xboard gets the program's
# directory apart, and starts it there without a shell.
resolve() {
    local prog=${1%% *} rest=
    [ "$prog" = "$1" ] || rest=${1#* }
    case $prog in
    */*) [ -x "$prog" ] || { echo "no program at $prog" >&2; exit 2; } ;;
    *) prog=$(command -v "$prog") || { echo "no program $1" >&2; exit 2; } ;;
    esac
    local dir
    dir=$(cd "$(dirname "$prog")" && pwd)
    printf '%s\n%s\n' "$dir" "./$(basename "$prog")${rest:+ $rest}"
}
{ read -r engineDir; read -r engineRun; } < <(resolve "$engineCmd")
# Debian's Fairy-Max now and then crashes or stops answering at the start
# of a game, depending on where its memory is laid out: it runs with the
# layout fixed.
oppStart=$oppCmd
case $(basename "${oppCmd%% *}") in
fairymax|shamax|maxqi)
    if command -v setarch >/dev/null 2>&1; then oppStart="$(command -v setarch) -R $oppCmd"; fi ;;
esac
{ read -r oppDir; read -r oppRun; } < <(resolve "$oppStart")
[ -n "$name" ] || name=$(basename "${engineCmd%% *}")

if [ "$useOpenings" = 1 ]; then
    if [ -z "$openings" ]; then
        if [ -f "$here/../../shared/openings.epd" ]; then
            openings=$here/../../shared/openings.epd
        else
            openings=$here/data/openings.epd
        fi
    fi
    [ -f "$openings" ] || { echo "no openings file $openings" >&2; exit 2; }
    openings=$(cd "$(dirname "$openings")" && pwd)/$(basename "$openings")
    positions=$(grep -c . "$openings" || true)
    [ "$positions" -gt 0 ] || { echo "no positions in $openings" >&2; exit 2; }
fi

if [ -z "$out" ]; then
    out=$(mktemp -d /tmp/larkspur-match.XXXXXX)
else
    mkdir -p "$out"
    out=$(cd "$out" && pwd)
fi

# The clock in seconds as xboard keeps it, for the hang limit.
tcSeconds=$(( ${tc%%:*} * 60 ))
case $tc in *:*) tcSeconds=$(( tcSeconds + 10#${tc#*:} )) ;; esac
if [ -n "$st" ]; then
    clock=(-st "$(( st / 60 )):$(printf %02d $(( st % 60 )))")
    clockText="$st s a move"
    sideSeconds=$(( 200 * st ))
elif [ -n "$inc" ] || [ "$mps" = 0 ]; then
    inc=${inc:-0}
    clock=(-tc "$tc" -inc "$inc")
    clockText="$tc min + $inc s a move"
    sideSeconds=$(( tcSeconds + 200 * ${inc%%.*} + 200 ))
else
    clock=(-tc "$tc" -mps "$mps")
    clockText="$mps moves in $tc min"
    sideSeconds=$(( (200 + mps - 1) / mps * tcSeconds ))
fi
[ -n "$limit" ] || limit=$(( 2 * sideSeconds + 60 ))

# One virtual display serves every xboard of the match.
displayFile=$out/display
# It is started from a subshell, so that waiting for the games leaves it out.
xvfb=$( (Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x16 3>"$displayFile" >"$out/xvfb.log" 2>&1 </dev/null &
    echo $!) )
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$displayFile" ] && break; sleep 0.1; done
[ -s "$displayFile" ] || { echo "Xvfb did not start: $out/xvfb.log" >&2; exit 2; }
export DISPLAY=:$(head -n1 "$displayFile")

playGame() {
    local g=$1 side=$2 index=$3 status=0
    # xboard's first engine plays White; -firstPlaysBlack would keep the
    # order, but Fairy-Max then never answers its first "go".
    local args
    if [ "$side" = white ]; then
        args=(-fcp "$engineRun" -fd "$engineDir" -scp "$oppRun" -sd "$oppDir")
    else
        args=(-fcp "$oppRun" -fd "$oppDir" -scp "$engineRun" -sd "$engineDir")
    fi
    args+=("${clock[@]}" -matchGames 1 -autoCallFlag true -testClaims true -checkMates true
        -xpopup -xexit -noGUI -debug -nameOfDebugFile "$out/game$g.debug"
        -saveGameFile "$out/game$g.pgn" -soundProgram /bin/true \
        -ponderNextMove "$ponder" -saveSettingsOnExit false -adjudicateLossThreshold 0 -adjudicateDrawMoves 0)
    [ -z "$cores" ] || args+=(-smpCores "$cores")
    [ "$index" = 0 ] || args+=(-loadPositionFile "$openings" -loadPositionIndex "$index")
    # timeout stops xboard and the engines it started: they share its group.
    timeout -k 10 "$limit" /usr/games/xboard "${args[@]}" >"$out/game$g.out" 2>&1 || status=$?
    echo "$status" >"$out/game$g.status"
}

echo "Playing $games game(s), $name against $(basename "${oppCmd%% *}"), $jobs at a time, $clockText"
if [ "$useOpenings" = 1 ]; then echo "positions from $openings, from line $first"; else echo "from the initial position"; fi
echo "logs in $out; a game is stopped as hung after $limit s"

running=0
for g in $(seq "$games"); do
    if [ $(( (g - 1) % 2 )) = 0 ]; then side=$colour; else
        if [ "$colour" = white ]; then side=black; else side=white; fi
    fi
    index=0
    [ "$useOpenings" = 0 ] || index=$(( (first - 1 + (g - 1) / 2) % positions + 1 ))
    echo "$side $index" >"$out/game$g.setup"
    playGame "$g" "$side" "$index" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
done
wait

# One line per game, from its debug log, game and exit status.
summarise() {
    local g=$1 side index status who result reason
    read -r side index <"$out/game$g.setup"
    status=$(cat "$out/game$g.status" 2>/dev/null || echo 124)
    result=$(sed -n 's/^\[Result "\(.*\)"\]$/\1/p' "$out/game$g.pgn" 2>/dev/null | tail -n1 || true)
    # xboard saves no game that ended before its first move: take the
    # result from the end it logged (its codes for white wins, black wins,
    # drawn).
    if [ -z "$result" ] || [ "$result" = '*' ]; then
        case $(sed -n 's/^GameEnds(\([0-9]*\), [^(].*/\1/p' "$out/game$g.debug" 2>/dev/null | head -n1 || true) in
        26) result=1-0 ;; 27) result=0-1 ;; 28) result=1/2-1/2 ;; *) result='*' ;;
        esac
    fi
    # xboard ends the game text with "{reason} result".
    reason=$(tr '\n' ' ' 2>/dev/null <"$out/game$g.pgn" | grep -o '{[^}]*} *[-/012*]*[[:space:]]*$' | sed 's/^{\([^}]*\)}.*/\1/' || true)
    [ -n "$reason" ] || reason=$(sed -n 's/^GameEnds([0-9]*, \([^()]*\), [0-9]*)$/\1/p' "$out/game$g.debug" 2>/dev/null | head -n1 || true)
    who=first
    [ "$side" = white ] || who=second
    awk -v g="$g" -v side="$side" -v pos="$index" -v status="$status" \
        -v result="$result" -v reason="$reason" -v who="$who" \
        -v st="${st:-0}" -v mps="$([ -n "$inc" ] && echo 0 || echo "$mps")" -v inc="${inc:-0}" '
        function ms(cs) { return cs * 10 }
        $2 == ">" who || $2 == ">" who ":" {
            line = $0; sub(/^[0-9]+ >[a-z]+ ?: /, "", line)
            if (line ~ /^time [0-9]+$/) clock = ms(substr(line, 6) + 0)
            sent = $1 + 0; reported = -1
        }
        $2 == "<" who || $2 == "<" who ":" {
            line = $0; sub(/^[0-9]+ <[a-z]+ ?: /, "", line)
            if (match(line, /budget[ =:]*[0-9]+/)) {
                b = substr(line, RSTART, RLENGTH); gsub(/[^0-9]/, "", b); reported = b + 0
            }
            if (line ~ /^move /) {
                think = $1 - sent
                if (reported >= 0) budget = reported
                else if (st > 0) budget = st * 1000
                else if (mps > 0) budget = int(clock / (mps - moves % mps))
                else budget = int(clock / 30) + inc * 1000
                moves++
                if (think > budget) over++
                if (moves == 1 || think > longest) { longest = think; longestBudget = budget }
                left = clock - think
                if (moves == 1 || left < least) least = left
            }
            if (line ~ /^Illegal move/) refused++
        }
        /exited unexpectedly|[Ee]rror writing to|[Ee]rror reading from|Broken pipe|killed by signal/ {
            if ($0 ~ who) crash++; else oppCrash++
        }
        END {
            r = tolower(reason)
            lost = (result == "1-0" && side == "black") || (result == "0-1" && side == "white")
            won = (result == "1-0" && side == "white") || (result == "0-1" && side == "black")
            # 1 for the engine under test, 2 for the opponent, 0 for none.
            time = (r ~ /on time|time forfeit|flag fell/) ? (lost ? 1 : 2) : 0
            if (r ~ /illegal/) illegal = (r ~ who) ? 1 : (r ~ /first|second/ ? 2 : (lost ? 1 : 2))
            if (refused) illegal = 1
            claim = (r ~ /false .*claim|bad claim|false draw|false win/) ? (lost ? 1 : 2) : 0
            if (r ~ /exited|terminated|crash|disconnect|error writing|error reading/)
                crashed = (r ~ who) ? 1 : (r ~ /first|second/ ? 2 : (lost ? 1 : 2))
            if (crash) crashed = 1
            else if (oppCrash && !crashed) crashed = 2
            hung = (status == 124 || status == 137) ? 1 : 0
            if (won) score = 1
            else if (lost) score = 0
            else if (result == "1/2-1/2") score = 0.5
            else score = "-"
            if (reason == "") reason = hung ? "stopped as hung" : "none logged"
            printf "%d\t%s\t%s\t%s\t%s\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", g, side, pos, result, reason,
                score, moves, longest, longestBudget, over, least, time, illegal, claim, crashed, hung
        }' "$out/game$g.debug" 2>/dev/null || printf '%d\t%s\t%s\t%s\t%s\t-\t0\t0\t0\t0\t0\t0\t0\t0\t1\t%d\n' \
            "$g" "$side" "$index" "$result" "no debug log" "$([ "$status" = 124 ] && echo 1 || echo 0)"
}

rows=$out/games.tsv
: >"$rows"
for g in $(seq "$games"); do summarise "$g" >>"$rows"; done

report=$out/report.txt
{
    echo "$name against $(basename "${oppCmd%% *}"), $clockText; score and times from $name's view (ms)"
    printf '%4s %-5s %4s %-7s %-38s %5s %5s %7s %7s %4s %8s  %s\n' \
        game side pos result "how it ended" score moves longest budget over "least" incidents
    awk -F'\t' '
        function mark(v, what) { return v == 1 ? " " what : v == 2 ? " opponent-" what : "" }
        {
        inc = mark($12, "time-loss") mark($13, "illegal") mark($14, "false-claim") mark($15, "crash") mark($16, "hang")
        printf "%4d %-5s %4s %-7s %-38s %5s %5d %7d %7d %4d %8d %s\n", $1, $2, ($3 == 0 ? "-" : $3), $4,
            substr($5, 1, 38), $6, $7, $8, $9, $10, $11, inc
    }' "$rows"
    awk -F'\t' '{
        if ($6 != "-") { score += $6; played++ }
        for (k = 12; k <= 16; k++) { if ($k == 1) own[k]++; else if ($k == 2) opp[k]++ }
        if ($6 == 1) w++; else if ($6 == 0.5) d++; else if ($6 == "0") l++
    } END {
        printf "score %s of %d (+%d =%d -%d)\n", score + 0, played, w, d, l
        printf "time losses %d, illegal moves %d, false claims %d, crashes or broken pipes %d, hangs %d\n",
            own[12], own[13], own[14], own[15], own[16]
        printf "the opponent'"'"'s: time losses %d, illegal moves %d, false claims %d, crashes or broken pipes %d\n",
            opp[12], opp[13], opp[14], opp[15]
    }' "$rows"
} >"$report"
cat "$report"

if awk -F'\t' '$12 == 1 || $13 == 1 || $14 == 1 || $15 == 1 || $16 == 1 { bad = 1 } END { exit !bad }' "$rows"; then exit 1; fi
exit 0
