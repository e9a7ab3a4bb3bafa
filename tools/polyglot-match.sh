#!/usr/bin/env bash
# Plays larkspur as a UCI engine under xboard, through Debian's polyglot
# adapter, against Fairy-Max, and reports the games as tools/xboard-match.sh
# does (it plays them). A polyglot.ini naming the engine is written to the
# output directory; polyglot's own log of the UCI dialogue lands beside it.
#
# Needs polyglot, xboard, xvfb and fairymax (Debian packages of the same
# names).
#
#   tools/polyglot-match.sh [-e ENGINE] [-name NAME] [-uopt "NAME = VALUE"]...
#                           [-n GAMES] [-o DIR] [xboard-match.sh options]
#
#   -e     the UCI engine, a program (default: build/larkspur)
#   -name  what the table calls it (default: the program's name, "-polyglot")
#   -uopt  a UCI option polyglot sets, written to the [Engine] section, e.g.
#          -uopt "Hash = 16" (repeatable)
#   -n     games (default 4)
#   -o     where everything goes (default: a new directory under /tmp)
#   Any other options (-j, -c, -tc, -mps, -inc, -st, -openings, -noopenings,
#   -first, -limit, -ponder, -cores, -opp) go to tools/xboard-match.sh unchanged; its default
#   clock is 40 moves in 1 minute.
#
# Exit status: that of tools/xboard-match.sh.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
engine=build/larkspur
name=
games=4
out=
uciOptions=()
rest=()
while [ $# -gt 0 ]; do
    case $1 in
    -e|-name|-uopt|-n|-o) [ $# -ge 2 ] || { sed -n '2,/^$/s/^# \{0,1\}//p' "$0" >&2; exit 2; } ;;
    esac
    case $1 in
    -e) engine=$2; shift 2 ;;
    -name) name=$2; shift 2 ;;
    -uopt) uciOptions+=("$2"); shift 2 ;;
    -n|-g) games=$2; shift 2 ;;
    -o) out=$2; shift 2 ;;
    -h|--help) sed -n '2,/^$/s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
    *) rest+=("$1"); shift ;;
    esac
done

polyglot=$(command -v polyglot || command -v /usr/games/polyglot) ||
    { echo "missing polyglot (Debian package polyglot)" >&2; exit 2; }
case $engine in */*) ;; *) engine=$(command -v "$engine") || { echo "no program $engine" >&2; exit 2; } ;; esac
[ -x "$engine" ] || { echo "no engine at $engine" >&2; exit 2; }
engine=$(cd "$(dirname "$engine")" && pwd)/$(basename "$engine")
[ -n "$name" ] || name=$(basename "$engine")-polyglot

if [ -z "$out" ]; then
    out=$(mktemp -d /tmp/larkspur-polyglot.XXXXXX)
else
    mkdir -p "$out"
    out=$(cd "$out" && pwd)
fi
case $out in *' '*) echo "the output directory must have no blanks in its path: $out" >&2; exit 2 ;; esac

# One ini serves every game; polyglot appends to the one log.
ini=$out/polyglot.ini
{
    echo "[PolyGlot]"
    echo "EngineName = $name"
    echo "EngineDir = $(dirname "$engine")"
    echo "EngineCommand = ./$(basename "$engine")"
    echo "Log = true"
    echo "LogFile = $out/polyglot.log"
    echo "Book = false"
    echo "Resign = false"
    echo
    echo "[Engine]"
    for option in ${uciOptions[@]+"${uciOptions[@]}"}; do echo "$option"; done
} >"$ini"
echo "polyglot.ini for $engine written to $ini"

exec "$here/xboard-match.sh" -e "$polyglot $ini" -name "$name" -n "$games" -o "$out" ${rest[@]+"${rest[@]}"}
