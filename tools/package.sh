#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package of the
# programs with CPack: it installs to /usr, and its dependencies are worked
# out from the libraries the programs use. The last line printed is the path
# of the .deb.
#
#   bash tools/package.sh [BUILD_DIR]   # BUILD_DIR: build/ unless given
set -u
cd "$(dirname "$0")/.." || exit 1
. tools/deps.sh

dir=$(realpath -m -- "${1:-build}")
install_missing "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" || exit 1
# The build and CPack's work folder are in the build tree: two runs on one
# tree take turns.
mkdir -p "$dir" && exec 9>"$dir/package.lock" && flock 9 || exit 1
build_project "$dir" >/dev/null || {
  echo "The build failed; run 'cmake --build $dir' to see why." >&2
  exit 1
}
log=$dir/package.log
(cd "$dir" && cpack -G DEB) >"$log" 2>&1 || {
  cat "$log" >&2
  echo "CPack could not make the package; its output is above and in $log." >&2
  exit 1
}
deb=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' "$log" | tail -n 1)
[ -n "$deb" ] && [ -f "$deb" ] || { echo "CPack named no package; see $log." >&2; exit 1; }
echo "$deb"
