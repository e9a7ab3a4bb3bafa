#!/bin/sh
# Fuzzes what the program reads from outside with libFuzzer, in three targets,
# LARKSPUR_JOBS of them at a time (one after another with one job):
#   dialogue  the option reader and the command dialogue (fuzz/larkspur_fuzz.cpp)
#   fen       the FEN set-up (fuzz/fen_fuzz.cpp)
#   uci       the UCI mode (fuzz/uci_fuzz.cpp)
#
#   tools/fuzz.sh [SECONDS [TARGET...]]   default 60 s, all targets; each
#                               target fuzzes for SECONDS, so with three jobs
#                               or more the run takes SECONDS in all; a longer
#                               run is the same command with a larger number,
#                               e.g. tools/fuzz.sh 3600; 0 only builds the
#                               harness
#
# Builds the harness with clang in build-fuzz (installing clang and the
# fuzzer runtime when they are missing), runs each target from its seed
# corpus (fuzz/corpus, fuzz/corpus-fen, fuzz/corpus-uci) and keeps what it
# learns in build-fuzz/corpus, build-fuzz/corpus-fen and build-fuzz/corpus-uci,
# so the checked-in corpora only change by hand. A crash leaves its input in
# build-fuzz/crashes/ (the FEN target's with the prefix fen-, the UCI
# target's with uci-), outside the tracked files, and makes the script fail;
# replay one with
#   build-fuzz/larkspur-fuzz build-fuzz/crashes/FILE
#   build-fuzz/larkspur-fuzz-fen build-fuzz/crashes/fen-FILE
#   build-fuzz/larkspur-fuzz-uci build-fuzz/crashes/uci-FILE
# A finding worth keeping is copied into fuzz/crashes/ with a line in its
# README.
#
# The program handles a table it cannot get ("not enough memory"), so the
# address sanitizer gives it null for an allocation past 1000 MB instead of
# reporting one: a Hash or memory command of any size is then a refusal the
# program answers, not a finding.
set -eu

seconds=${1:-60}
case $seconds in
    ''|*[!0-9]*) echo "usage: $0 [SECONDS [dialogue|fen|uci]...]" >&2; exit 2 ;;
esac
[ $# -gt 0 ] && shift
targets=${*:-dialogue fen uci}
for target in $targets; do
    case $target in
        dialogue|fen|uci) ;;
        *) echo "fuzz.sh: unknown target $target (dialogue, fen or uci)" >&2; exit 2 ;;
    esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
# LARKSPUR_JOBS: compilers at once (default: the cores available).
jobs=${LARKSPUR_JOBS:-$(nproc 2>/dev/null || echo 2)}

need_packages=""
command -v clang++ >/dev/null 2>&1 || need_packages="clang"
clang_major=$(clang++ --version 2>/dev/null | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
[ -n "$clang_major" ] || clang_major=14
if ! ls /usr/lib/llvm-"$clang_major"/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    need_packages="$need_packages libclang-rt-$clang_major-dev"
fi
if [ -n "$need_packages" ]; then
    echo "fuzz.sh: installing $need_packages"
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd=sudo
    $sudo_cmd apt-get update -qq
    # shellcheck disable=SC2086
    $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $need_packages
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DLARKSPUR_FUZZ=ON -DLARKSPUR_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target larkspur-fuzz larkspur-fuzz-fen larkspur-fuzz-uci

[ "$seconds" -gt 0 ] || exit 0

crashes=$build/crashes
mkdir -p "$crashes"

# Starts one target in the background; its log is build-fuzz/fuzz[-fen|-uci].log.
# The dialogue's time goes into the engine's searches, about one for every
# few commands, so it grows with the input: inputs of 512 bytes (lines past
# the 255 characters the reader takes, a hundred moves) run twice as many a
# second as inputs of 1024.
# -rss_limit_mb: the engine's fixed tables and the sanitizers' shadow memory
# need more than libFuzzer's default allows. -reload=0: no other process
# adds to the corpus, so it need not be read again every second.
start() {
    case $1 in
        dialogue) binary=larkspur-fuzz; seeds=corpus; dict=commands.dict; suffix=""; max_len=512; prefix="" ;;
        fen) binary=larkspur-fuzz-fen; seeds=corpus-fen; dict=fen.dict; suffix=-fen; max_len=256; prefix=fen- ;;
        # UCI lines run long (a FEN and its moves); 1024 bytes hold a few
        # position lines and searches.
        uci) binary=larkspur-fuzz-uci; seeds=corpus-uci; dict=uci.dict; suffix=-uci; max_len=1024; prefix=uci- ;;
    esac
    mkdir -p "$build/corpus$suffix"
    ASAN_OPTIONS="allocator_may_return_null=1:max_allocation_size_mb=1000${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
    "$build/$binary" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -reload=0 \
        -max_len=$max_len -print_final_stats=1 -dict="$root/fuzz/$dict" \
        -artifact_prefix="$crashes/$prefix" \
        "$build/corpus$suffix" "$root/fuzz/$seeds" >"$build/fuzz$suffix.log" 2>&1 &
    echo $! >"$build/fuzz$suffix.pid"
}

# Waits for a target started by start() and reports it; failed=1 when it
# stopped on a finding.
finish() {
    suffix=""
    [ "$1" = dialogue ] || suffix=-$1
    log=$build/fuzz$suffix.log
    status=0
    wait "$(cat "$build/fuzz$suffix.pid")" || status=$?
    rm -f "$build/fuzz$suffix.pid"
    echo "fuzz.sh: $1:"
    grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added)|^#[0-9]+ +DONE' "$log" || true
    if [ "$status" -ne 0 ]; then
        echo "fuzz.sh: the $1 fuzzer stopped with status $status; its report:" >&2
        grep -E 'ERROR|SUMMARY|larkspur_fuzz:|fen_fuzz:|uci_fuzz:|Test unit written' "$log" >&2 || tail -n 40 "$log" >&2
        failed=1
    fi
}

echo "fuzz.sh: fuzzing $targets for $seconds s each, $jobs at a time (logs in $build/fuzz*.log)"
failed=0
running=""
count=0
for target in $targets; do
    start "$target"
    running="$running $target"
    count=$((count + 1))
    if [ "$count" -ge "$jobs" ]; then
        for t in $running; do finish "$t"; done
        running=""
        count=0
    fi
done
for t in $running; do finish "$t"; done
[ "$failed" -eq 0 ] || exit 1
echo "fuzz.sh: no crash"
