#!/bin/sh
# Fuzzes the option reader and the command dialogue with libFuzzer.
#
#   tools/fuzz.sh [SECONDS]     default 60; a longer run is the same command
#                               with a larger number, e.g. tools/fuzz.sh 3600;
#                               0 only builds the harness
#
# Builds the harness with clang in build-fuzz (installing clang and the
# fuzzer runtime when they are missing), runs it from the seed corpus in
# fuzz/corpus and keeps what it learns in build-fuzz/corpus, so the checked-in
# corpus only changes by hand. A crash leaves its input in fuzz/crashes/ and
# makes the script fail; replay one with
#   build-fuzz/larkspur-fuzz fuzz/crashes/FILE
set -eu

seconds=${1:-60}
case $seconds in
    ''|*[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
jobs=${FUZZ_BUILD_JOBS:-6}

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
cmake --build "$build" -j"$jobs" --target larkspur-fuzz

[ "$seconds" -gt 0 ] || exit 0

mkdir -p "$build/corpus" "$root/fuzz/crashes"
log=$build/fuzz.log
echo "fuzz.sh: fuzzing for $seconds s (log in $log)"
status=0
# -rss_limit_mb: the engine's fixed tables and the sanitizers' shadow memory
# need more than libFuzzer's default allows.
"$build/larkspur-fuzz" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -max_len=1024 -print_final_stats=1 -dict="$root/fuzz/commands.dict" \
    -artifact_prefix="$root/fuzz/crashes/" \
    "$build/corpus" "$root/fuzz/corpus" >"$log" 2>&1 || status=$?
grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added)|^#[0-9]+ +DONE' "$log" || true
if [ "$status" -ne 0 ]; then
    echo "fuzz.sh: the fuzzer stopped with status $status; its report:" >&2
    grep -E 'ERROR|SUMMARY|larkspur_fuzz:|Test unit written' "$log" >&2 || tail -n 40 "$log" >&2
    exit 1
fi
echo "fuzz.sh: no crash"
