#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit tests under
# AddressSanitizer and UndefinedBehaviorSanitizer with the picture readers'
# corpus replayed, then the unit and end-to-end tests of the normal build,
# and the renderer's tests of the web build under node.
#
#   bash tools/test.sh
set -u
cd "$(dirname "$0")/.." || exit 1
. tools/deps.sh

install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WEB_PACKAGES[@]}" || exit 1
if [ -x tools/sanitize.sh ]; then
  bash tools/sanitize.sh || { echo "Sanitizer run failed." >&2; exit 1; }
fi
# Before the normal build, whose ctest runs the web build's tests when it
# finds them.
bash tools/build-web.sh || { echo "The web build failed." >&2; exit 1; }
build_project build || exit 1
[ -x build/tests/embossa-tests ] || { echo "The tests were not built: is GoogleTest installed?" >&2; exit 1; }
cd build && ctest --output-on-failure --timeout 600
