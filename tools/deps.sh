# Installs the Debian packages named in the arguments that are not installed
# yet, as root or through sudo. Sourced by run.sh and test.sh.
install_missing() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Installing ${missing[*]} needs root or sudo." >&2; return 1; }
    as_root=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

BUILD_PACKAGES=(cmake make g++ pkg-config freeglut3-dev libjpeg62-turbo-dev libexif-dev libgl-dev
                libx11-dev x11-utils libpng-dev gzip libwebp-dev libavcodec-dev libavformat-dev
                libswscale-dev libgtk-3-dev)
# What tools/package.sh needs: dpkg-shlibdeps works out the dependencies,
# file tells CPack which files are programs.
PACKAGE_PACKAGES=(dpkg-dev file)
# binutils: readelf, which shows that the programs link neither GTK nor
# FFmpeg, only their modules. python3 runs tools/check-includes.py.
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool libx11-dev imagemagick
               clang libclang-rt-14-dev "${PACKAGE_PACKAGES[@]}" lintian desktop-file-utils appstream
               man-db webp ffmpeg binutils python3)

# The web core and its page (tools/build-web.sh): Emscripten, which brings
# clang, binaryen and node; dpkg-dev, whose dpkg-source unpacks Debian's
# sources of the picture libraries the page is built with
# (tools/web-libs.sh); GoogleTest's sources, which the web build's tests
# are compiled with; Chromium and python3-websocket, the browser the
# page's test drives and its DevTools client.
WEB_PACKAGES=(cmake make emscripten dpkg-dev libgtest-dev chromium python3-websocket)

# Configures (quick when nothing changed) and builds incrementally; further
# arguments go to the build, such as --target NAME.
build_project() {
  local dir=$1; shift
  cmake -S . -B "$dir" >/dev/null || return 1
  cmake --build "$dir" -j"$(nproc)" "$@"
}
