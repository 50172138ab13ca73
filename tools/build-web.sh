#!/usr/bin/env bash
# Installs what is missing and builds the web core with Emscripten into
# build-web/: the picture libraries (tools/web-libs.sh, once), everything
# below the two programs with the WebAssembly kernel, the renderer's tests
# and the kernels' benchmark, which run under node, and the page, a static
# site in build-web/site/ (tools/run.sh --web serves it). Quick when
# nothing changed.
#
#   bash tools/build-web.sh [CMAKE_OPTION...]
set -u
cd "$(dirname "$0")/.." || exit 1
. tools/deps.sh

install_missing "${WEB_PACKAGES[@]}" || exit 1
# emcc -O3 runs its JavaScript optimizer under node, which finds Debian's
# modules (acorn among them) only when told where they are.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
bash tools/web-libs.sh build-web/libs || exit 1
# emcmake says what it runs on standard error; only CMake's own words pass.
emcmake cmake -S . -B build-web -DEMBOSSA_WEB=ON "$@" 2> >(grep -v '^configure: ' >&2) \
  >/dev/null || exit 1
cmake --build build-web -j"$(nproc)"
