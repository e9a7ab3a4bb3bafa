#!/usr/bin/env bash
# The engine in WebAssembly and the page that plays and analyses with it.
#   bash tools/web.sh build         builds the engine (Emscripten) and the page
#                                   (npm, Vite) into build-web/
#   bash tools/web.sh serve [PORT]  serves build-web/ at http://localhost:PORT/
#                                   (default 8023), building it first if needed
#   bash tools/web.sh test          builds, then runs the page's tests: the
#                                   engine under Node, and the page in headless
#                                   Chromium; screenshots and figures go to
#                                   build-web/test-results/
#   bash tools/web.sh speed [RUNS]  the bench's nodes per second natively, under
#                                   Node and in Chromium, taken in turn (median
#                                   of RUNS, default 5)
# What it needs comes from Debian's packages (emscripten, nodejs, npm,
# chromium) and the page's libraries from npm (web/package-lock.json); it
# installs what is missing. LARKSPUR_JOBS sets the compile jobs.
# CHROMIUM names the browser when it is not chromium on the PATH.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${LARKSPUR_JOBS:-$(nproc 2>/dev/null || echo 2)}
case $jobs in ''|*[!0-9]*|0) echo "LARKSPUR_JOBS must be a positive number, not '$jobs'" >&2; exit 2 ;; esac
command=${1:-}
out=build-web

usage() {
  echo "usage: tools/web.sh build | serve [PORT] | test | speed [RUNS]" >&2
  exit 2
}

install_missing() {
  local need=()
  command -v em++ >/dev/null || need+=(emscripten)
  command -v node >/dev/null || need+=(nodejs)
  command -v npm >/dev/null || need+=(npm)
  if [ "$1" = with-browser ] && [ -z "${CHROMIUM:-}" ] && ! command -v chromium >/dev/null; then
    need+=(chromium)
  fi
  # A mere build needs no gtest or CMake beyond what the engine's build needs.
  command -v cmake >/dev/null || need+=(cmake)
  if [ ${#need[@]} -gt 0 ]; then
    echo "== installing ${need[*]}"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
  fi
}

build_engine() {
  echo "== engine (WebAssembly)"
  # Debian's Emscripten finds its JavaScript optimiser through Debian's Node
  # folder, also under a Node that is not Debian's own; the folder may have
  # come only now, with Emscripten itself.
  if [ -z "${NODE_PATH:-}" ] && [ -d /usr/share/nodejs ]; then export NODE_PATH=/usr/share/nodejs; fi
  emcmake cmake -S . -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release -DLARKSPUR_TESTS=OFF >/dev/null
  cmake --build "$out/cmake" -j"$jobs" --target larkspur
  cp "$out/cmake/larkspur.js" "$out/cmake/larkspur.wasm" "$out/"
}

build_page() {
  echo "== page"
  # npm ci only when the lockfile changed since the last install.
  if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
    (cd web && npm ci --no-audit --no-fund)
  fi
  rm -rf "$out/assets"
  (cd web && npx vite build --logLevel warn)
  node web/scripts/size.mjs "$out"
}

build() {
  install_missing "${1:-}"
  mkdir -p "$out"
  build_engine
  build_page
}

case $command in
  build)
    build
    ;;
  serve)
    port=${2:-8023}
    [ -f "$out/index.html" ] && [ -f "$out/larkspur.wasm" ] || build
    echo "== serving $out/ (Ctrl-C ends)"
    exec node web/scripts/serve.mjs "$port" "$out"
    ;;
  test)
    build with-browser
    export CHROMIUM=${CHROMIUM:-$(command -v chromium)}
    echo "== tests"
    (cd web && node --test --test-concurrency=1 --test-timeout=600000 tests/)
    ;;
  speed)
    build with-browser
    export CHROMIUM=${CHROMIUM:-$(command -v chromium)}
    [ -x build/larkspur ] || { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build build -j"$jobs" --target larkspur; }
    node web/scripts/speed.mjs "${2:-5}"
    ;;
  *)
    usage
    ;;
esac
