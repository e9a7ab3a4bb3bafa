#!/bin/bash
# One calibration match of Larkspur at a level against Stockfish at a UCI_Elo,
# 10+0.1, colour-swapped pairs from random openings.
# Usage: match.sh ENGINE LEVEL|full SF_ELO GAMES CONCURRENCY OUT
#   LEVEL is passed as UCI_Elo with UCI_LimitStrength on; "full" leaves it off.
set -e
engine=$1 level=$2 sfelo=$3 games=$4 conc=$5 out=$6
if [ "$level" = full ]; then
    larkopts=(name=larkspur-full)
else
    larkopts=(name=larkspur-$level option.UCI_LimitStrength=true option.UCI_Elo=$level)
fi
dir=$(mktemp -d)
cd "$dir"
/work/fastchess/fastchess \
    -engine cmd="$engine" "${larkopts[@]}" \
    -engine cmd=/usr/games/stockfish name=stockfish-$sfelo option.UCI_LimitStrength=true option.UCI_Elo=$sfelo \
    -each tc=10+0.1 option.Hash=16 option.Threads=1 \
    -openings file=/work/shared/openings.epd format=epd order=random \
    -repeat -rounds $((games / 2)) -concurrency "$conc" \
    -resign movecount=4 score=800 twosided=true \
    -draw movenumber=40 movecount=10 score=5 \
    -recover -ratinginterval 0 2>&1 | grep -Ev "^(Moves|Position|Info|Warning);" > "$out" || true
rm -rf "$dir"
