#!/usr/bin/env bash
# Builds and runs every check of the project, as CI does:
#   1. the Release build and its tests (the slow label left out),
#   2. a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer,
#      halting on the first report, and the same tests,
#   3. a build with ThreadSanitizer, failing on any report, and the same
#      tests, the protocol dialogues among them, and a search on 4 threads
#      (at most LARKSPUR_JOBS),
#   4. a short coverage-guided fuzz run of the option parser and the
#      command reader with the game loop behind it,
#   5. a self-play soak under the sanitizer build, every move checked by an
#      independent rules module, and a soak over UCI on 4 threads (at most
#      LARKSPUR_JOBS) under ThreadSanitizer, every move checked by the same
#      module,
#   6. the WebAssembly build and the page, tested under Node and in headless
#      Chromium (tools/web.sh test, which installs what it needs).
# Usage: tools/check.sh [--quick]   (--quick: steps 1 to 3 only)
# LARKSPUR_JOBS sets how many compilers, tests, fuzzers, games and search
# threads run at once here and in the scripts this one calls (default: the
# cores available).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${LARKSPUR_JOBS:-$(nproc 2>/dev/null || echo 2)}
case $jobs in ''|*[!0-9]*|0) echo "LARKSPUR_JOBS must be a positive number, not '$jobs'" >&2; exit 2 ;; esac
export LARKSPUR_JOBS=$jobs

# Everything the build needs comes from Debian's packages.
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
if [ "${1:-}" != "--quick" ]; then
  command -v clang++ >/dev/null || need+=(clang)
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-14-dev)
fi
if [ ${#need[@]} -gt 0 ]; then
  echo "== installing ${need[*]}"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi

step() { echo; echo "== $1 ($(date +%T))"; }

step "Release build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build -LE slow --output-on-failure -j"$jobs"

step "Sanitizer build and tests"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DLARKSPUR_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=halt_on_error=1:abort_on_error=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-sanitize -LE slow --output-on-failure -j"$jobs"

step "ThreadSanitizer build and tests"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLARKSPUR_SANITIZE_THREAD=ON >/dev/null
cmake --build build-tsan -j"$jobs"
# atexit_sleep_ms=0: the tests that time the program's exit would otherwise
# see the sanitizer's own second of waiting at the end of every process.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 atexit_sleep_ms=0"
ctest --test-dir build-tsan -LE slow --output-on-failure -j"$jobs"
# The bench on 4 threads (or the job count, when smaller): the helpers, the
# shared table and the stop.
build-tsan/larkspur-bench 5 $((jobs < 4 ? jobs : 4)) >/dev/null
unset TSAN_OPTIONS

if [ "${1:-}" = "--quick" ]; then exit 0; fi

if [ -x tools/fuzz.sh ]; then
  step "Fuzzing"
  tools/fuzz.sh 60
fi

if [ -x tools/soak.sh ]; then
  step "Self-play soak"
  SOAK_BUILD=build-sanitize tools/soak.sh
  step "Self-play soak over UCI on $((jobs < 4 ? jobs : 4)) threads under ThreadSanitizer"
  SOAK_BUILD=build-tsan tools/soak.sh --uci
fi

if [ -f tools/web.sh ]; then
  step "WebAssembly build and the page in a browser"
  bash tools/web.sh test
fi

step "All checks passed"
