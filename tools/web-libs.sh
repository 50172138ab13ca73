#!/usr/bin/env bash
# The picture libraries of the desktop build (zlib, libpng, libjpeg-turbo,
# libwebp and libexif) compiled to WebAssembly, so that the page reads and
# writes pictures with the very code the desktop uses: a PNG capture made
# in the page equals the desktop's byte for byte. Their sources are
# Debian's own source packages, fetched by apt-get with a source list of
# this build's (the machine's own lists are left alone) and checked against
# Debian's signed indexes; each is built once into LIBS_DIR/prefix, which
# tools/build-web.sh hands to CMake.
#
#   bash tools/web-libs.sh LIBS_DIR
#
# Needs Emscripten's emcmake and emcc on the PATH.
set -eu
# emcc runs its JavaScript optimizer under node, which finds Debian's
# modules (acorn among them) only when told where they are.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

libs_dir=$(mkdir -p "$1" && cd "$1" && pwd)
prefix=$libs_dir/prefix
stamp=$prefix/.built-1
[ -f "$stamp" ] && exit 0

# Each source package, and the folder its unpacked source lands in.
packages=(zlib libpng1.6 libjpeg-turbo libwebp libexif)

apt_dir=$libs_dir/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$libs_dir/src"
echo 'deb-src http://deb.debian.org/debian bookworm main' >"$apt_dir/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o APT::Sandbox::User=root)
echo "web-libs: fetching Debian's sources of ${packages[*]}" >&2
apt-get -q "${apt_options[@]}" update >/dev/null
(cd "$libs_dir/src" && apt-get -q "${apt_options[@]}" source --download-only "${packages[@]}" >/dev/null)

# The source folder of a package, unpacked anew with Debian's patches
# applied.
unpacked() {
  local dsc
  dsc=$(ls "$libs_dir/src/$1"_*.dsc | head -n 1)
  rm -rf "${libs_dir:?}/src/$1"
  (cd "$libs_dir/src" && dpkg-source --no-check -x "$(basename "$dsc")" "$1" >/dev/null 2>&1)
  echo "$libs_dir/src/$1"
}

jobs=$(nproc)
# Runs a step with its output kept in a log, shown only when it fails:
# the libraries' own warnings are not ours to read.
log=$libs_dir/build.log
quietly() {
  "$@" >"$log" 2>&1 || {
    cat "$log" >&2
    echo "web-libs: failed: $*" >&2
    exit 1
  }
}
# Builds and installs a CMake project; with --target T -- first, builds
# only T and installs nothing.
build_cmake() {  # SOURCE NAME [--target T --] CMAKE_OPTION...
  local source=$1 name=$2 target=()
  shift 2
  if [ "${1:-}" = --target ]; then
    target=(--target "$2")
    shift 3
  fi
  echo "web-libs: building $name" >&2
  quietly emcmake cmake -S "$source" -B "$libs_dir/build/$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@"
  quietly cmake --build "$libs_dir/build/$name" -j"$jobs" "${target[@]}"
  [ ${#target[@]} -gt 0 ] || quietly cmake --install "$libs_dir/build/$name"
}


# zlib is built with its own configure script: its CMake list names
# Windows files that Debian's source leaves out.
echo "web-libs: building zlib" >&2
zlib_source=$(unpacked zlib)
(cd "$zlib_source" && quietly emconfigure ./configure --static --prefix="$prefix" &&
  quietly emmake make -j"$jobs" install)
build_cmake "$(unpacked libpng1.6)" libpng -DPNG_SHARED=OFF -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_ROOT="$prefix"
# CMake's size checks answer nonsense under Emscripten; wasm32's sizes
# are given instead.
# Only its library is built: its programs would take longer to link than
# the library takes to compile.
jpeg_source=$(unpacked libjpeg-turbo)
build_cmake "$jpeg_source" libjpeg --target jpeg-static -- -DENABLE_SHARED=OFF -DWITH_SIMD=OFF \
  -DWITH_TURBOJPEG=OFF -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4
cp "$libs_dir/build/libjpeg/libjpeg.a" "$prefix/lib/"
cp "$jpeg_source"/{jpeglib.h,jerror.h,jmorecfg.h} "$libs_dir/build/libjpeg/jconfig.h" \
  "$prefix/include/"
build_cmake "$(unpacked libwebp)" libwebp -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF \
  -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF \
  -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF \
  -DWEBP_BUILD_EXTRAS=OFF -DWEBP_ENABLE_SIMD=OFF -DWEBP_USE_THREAD=OFF
# libexif is built with autotools, which Debian's source doesn't ship
# generated; its C files need only a small config.h.
exif_source=$(unpacked libexif)
cat >"$exif_source/config.h" <<'EOF'
#define GETTEXT_PACKAGE "libexif-12"
#define LOCALEDIR "/usr/share/locale"
#define HAVE_LOCALTIME_R 1
EOF
echo '#include <stdint.h>' >"$exif_source/libexif/_stdint.h"
cat >"$exif_source/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.13)
project(libexif C)
file(GLOB_RECURSE sources libexif/*.c)
add_library(exif STATIC ${sources})
target_include_directories(exif PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(exif PRIVATE HAVE_CONFIG_H)
install(TARGETS exif ARCHIVE DESTINATION lib)
install(DIRECTORY libexif DESTINATION include FILES_MATCHING PATTERN "*.h")
EOF
build_cmake "$exif_source" libexif
mkdir -p "$prefix/lib/pkgconfig"
cat >"$prefix/lib/pkgconfig/libexif.pc" <<EOF
prefix=$prefix
Name: libexif
Description: EXIF tag library, built for the page
Version: 0.6.24
Libs: -L\${prefix}/lib -lexif
Cflags: -I\${prefix}/include
EOF
touch "$stamp"
echo "web-libs: done, in $prefix" >&2
