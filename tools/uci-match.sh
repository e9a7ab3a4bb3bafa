#!/usr/bin/env bash
# Plays larkspur, speaking UCI, against Debian's Stockfish at a reduced
# Skill Level under the fastchess match runner, then prints fastchess's
# score and Elo table and counts the games lost on time, by an illegal move,
# by a disconnect or by a stalled connection. Games are adjudicated as match
# runners usually do: won once both engines agree on 700 centipawns for four
# moves, drawn after move 40 once both stay within 8 for ten.
#
#   tools/uci-match.sh [-e CMD] [-name NAME] [-eopt NAME=VALUE]...
#                      [-opp CMD] [-oname NAME] [-skill N] [-oopt NAME=VALUE]...
#                      [-tc TC] [-n GAMES] [-j JOBS] [-openings FILE]
#                      [-seed N] [-sprt ELO0,ELO1] [-o DIR]
#
#   -e      the engine under test, a path and any arguments (default:
#           build/larkspur)
#   -name   its name in the tables (default: larkspur)
#   -eopt   a UCI option for it, e.g. -eopt Hash=16 (repeatable)
#   -opp    the opponent (default: /usr/games/stockfish)
#   -oname  its name (default: stockfish-skillN)
#   -skill  the opponent's "Skill Level" (default 0; -skill none sets none)
#   -oopt   a UCI option for the opponent (repeatable)
#   -tc     time control as fastchess takes it: seconds+increment, e.g.
#           10+0.1 (default) or 60+0.6, or moves/seconds, e.g. 40/60
#   -n      games (default 40); played as colour-swapped pairs on the same
#           opening, so an odd number is raised by one
#   -j      games played at once (default 1)
#   -openings  EPD file (default: ../shared/openings.epd beside the checkout
#           when present, else tools/data/openings.epd), taken in a random
#           order fixed by -seed (default 1)
#   -sprt   stop as soon as a sequential probability ratio test (alpha and
#           beta 0.05) tells an Elo difference of ELO0 from one of ELO1;
#           -n is then the most games played
#   -o      where the games, fastchess's output and the summary go (default:
#           a new directory under /tmp)
#
# fastchess is taken from $FASTCHESS, else ../fastchess beside the checkout;
# when none is there it is built into ../fastchess
# from ../shared/third-party/fastchess, if that is present.
#
# Exit status: 0 when neither engine lost a game on time, by an illegal
# move, a disconnect or a stall, 1 otherwise, 2 when the match could not be
# set up or fastchess failed.
set -euo pipefail

usage() { sed -n '2,/^$/s/^# \{0,1\}//p' "$0" >&2; exit 2; }

here=$(cd "$(dirname "$0")" && pwd)
checkout=$(cd "$here/.." && pwd)
engineCmd=build/larkspur
name=larkspur
engineOptions=()
oppCmd=/usr/games/stockfish
oppName=
skill=0
oppOptions=()
tc=10+0.1
games=40
jobs=1
openings=
seed=1
sprt=
out=

while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || usage
    case $1 in
    -e) engineCmd=$2 ;;
    -name) name=$2 ;;
    -eopt) engineOptions+=("option.$2") ;;
    -opp) oppCmd=$2 ;;
    -oname) oppName=$2 ;;
    -skill) skill=$2 ;;
    -oopt) oppOptions+=("option.$2") ;;
    -tc) tc=$2 ;;
    -n) games=$2 ;;
    -j) jobs=$2 ;;
    -openings) openings=$2 ;;
    -seed) seed=$2 ;;
    -sprt) sprt=$2 ;;
    -o) out=$2 ;;
    *) usage ;;
    esac
    shift 2
done

number() { case $2 in ''|*[!0-9]*) echo "$1 must be a whole number: $2" >&2; exit 2 ;; esac; }
number -n "$games"; number -j "$jobs"; number -seed "$seed"
[ "$skill" = none ] || number -skill "$skill"
[ "$games" -ge 1 ] || games=1
rounds=$(( (games + 1) / 2 ))
sprtArgs=()
if [ -n "$sprt" ]; then
    case $sprt in
    *[!0-9,-]*|*,*,*|,*|*,) echo "-sprt must be ELO0,ELO1: $sprt" >&2; exit 2 ;;
    *,*) sprtArgs=(-sprt "elo0=${sprt%,*}" "elo1=${sprt#*,}" alpha=0.05 beta=0.05) ;;
    *) echo "-sprt must be ELO0,ELO1: $sprt" >&2; exit 2 ;;
    esac
fi

# fastchess runs each engine through the path it is given, so both are made
# absolute, arguments kept.
absolute() {
    local prog=${1%% *} rest=
    [ "$prog" = "$1" ] || rest=${1#* }
    case $prog in
    */*) [ -x "$prog" ] || { echo "no program at $prog" >&2; exit 2; }
         prog=$(cd "$(dirname "$prog")" && pwd)/$(basename "$prog") ;;
    *) prog=$(command -v "$prog") || { echo "no program $1" >&2; exit 2; } ;;
    esac
    printf '%s\n%s\n' "$prog" "$rest"
}
{ read -r engineProg; read -r engineArgs; } < <(absolute "$engineCmd")
{ read -r oppProg; read -r oppArgs; } < <(absolute "$oppCmd")
if [ -z "$oppName" ]; then
    oppName=$(basename "$oppProg")
    [ "$skill" = none ] || oppName=$oppName-skill$skill
fi
[ "$skill" = none ] || oppOptions=("option.Skill Level=$skill" "${oppOptions[@]}")

fastchess=${FASTCHESS:-}
if [ -z "$fastchess" ]; then
    for candidate in "$checkout/../fastchess/fastchess"; do
        if [ -x "$candidate" ]; then fastchess=$candidate; break; fi
    done
fi
if [ -z "$fastchess" ]; then
    builder=$checkout/../shared/tools/build-fastchess.sh
    if [ -f "$builder" ]; then
        echo "fastchess not found; building it into $checkout/../fastchess (a few minutes)"
        fastchess=$(sh "$builder" "$checkout/../fastchess" | tail -n1) ||
            { echo "could not build fastchess" >&2; exit 2; }
    else
        echo "fastchess not found: set FASTCHESS to its binary, or place the shared folder (with" >&2
        echo "third-party/fastchess and tools/build-fastchess.sh) beside the checkout" >&2
        exit 2
    fi
fi
[ -x "$fastchess" ] || { echo "fastchess at $fastchess is not a program" >&2; exit 2; }
fastchess=$(cd "$(dirname "$fastchess")" && pwd)/$(basename "$fastchess")

if [ -z "$openings" ]; then
    if [ -f "$checkout/../shared/openings.epd" ]; then
        openings=$checkout/../shared/openings.epd
    else
        openings=$here/data/openings.epd
    fi
fi
[ -f "$openings" ] || { echo "no openings file $openings" >&2; exit 2; }
openings=$(cd "$(dirname "$openings")" && pwd)/$(basename "$openings")

if [ -z "$out" ]; then
    out=$(mktemp -d /tmp/larkspur-uci.XXXXXX)
else
    mkdir -p "$out"
    out=$(cd "$out" && pwd)
fi
pgn=$out/games.pgn
log=$out/fastchess.out
rm -f "$pgn"

engine=(-engine "cmd=$engineProg" "name=$name" "dir=$(dirname "$engineProg")")
[ -z "$engineArgs" ] || engine+=("args=$engineArgs")
engine+=("${engineOptions[@]}")
opponent=(-engine "cmd=$oppProg" "name=$oppName" "dir=$(dirname "$oppProg")")
[ -z "$oppArgs" ] || opponent+=("args=$oppArgs")
opponent+=("${oppOptions[@]}")

echo "Playing $((rounds * 2)) games, $name against $oppName at $tc, $jobs at a time"
echo "openings from $openings (seed $seed); fastchess $fastchess; output in $out"
status=0
# fastchess writes its config.json where it runs: in the output directory.
(cd "$out" && "$fastchess" "${engine[@]}" "${opponent[@]}" \
    -each "tc=$tc" -rounds "$rounds" -repeat -concurrency "$jobs" -recover \
    -resign movecount=4 score=700 twosided=true -draw movenumber=40 movecount=10 score=8 \
    -openings "file=$openings" format=epd order=random -srand "$seed" \
    -pgnout "file=$pgn" -ratinginterval 0 ${sprtArgs[@]+"${sprtArgs[@]}"}) >"$log" 2>&1 || status=$?

# fastchess closes each game's text with the reason, naming the side that
# lost on time, moved illegally, disconnected or stalled; the tags say which
# engine had that side.
tally() {
    awk -v name="$name" -v opp="$oppName" '
        /^\[White "/ { white = substr($0, 9, length($0) - 10) }
        /^\[Black "/ { black = substr($0, 9, length($0) - 10) }
        /^\[/ { next }
        {
            text = $0
            while (match(text, /(White|Black)(( loses on time)|( makes an illegal move)|( disconnects)|(.s connection stalls))/)) {
                what = substr(text, RSTART, RLENGTH); text = substr(text, RSTART + RLENGTH)
                who = (what ~ /^White/) ? white : black
                kind = what ~ /on time/ ? 1 : what ~ /illegal/ ? 2 : what ~ /disconnects/ ? 3 : 4
                n[who, kind]++
            }
        }
        END {
            for (e = 1; e <= 2; e++) {
                who = (e == 1) ? name : opp
                printf "%s\t%d\t%d\t%d\t%d\n", who, n[who, 1], n[who, 2], n[who, 3], n[who, 4]
            }
        }' "$pgn" 2>/dev/null
}
summary=$out/summary.txt
{
    echo "fastchess exit status: $status"
    # The last results block: the score, the Elo and the game counts.
    awk '/^Results of / { block = "" } /^Results of /, /^-+$|^$/ { block = block $0 "\n" } END { printf "%s", block }' "$log"
    echo "games in $pgn: $(grep -c '^\[Result ' "$pgn" 2>/dev/null || true)"
    tally | awk -F'\t' '{ printf "%s: time losses %d, illegal moves %d, disconnects %d, stalls %d\n", $1, $2, $3, $4, $5 }'
    echo "terminations: $(sed -n 's/^\[Termination "\(.*\)"\]$/\1/p' "$pgn" 2>/dev/null | sort | uniq -c |
        awk '{ n = $1; $1 = ""; printf "%s%s %d", sep, substr($0, 2), n; sep = ", " }')"
    grep "^Finished game.*{.*\(loses on time\|illegal move\|disconnects\|stalls\)\|Crashed: [1-9]\|^Player:" "$log" | head -20 || true
} >"$summary"
cat "$summary"

[ "$status" = 0 ] || exit 2
bad=$(tally | awk -F'\t' '{ s += $2 + $3 + $4 + $5 } END { print s + 0 }')
[ "$bad" = 0 ] || exit 1
exit 0
