#!/usr/bin/env bash
# Cross-builds the 64-bit Windows module (and the Windows programs its tests run under Wine) into
# build-win/. The image libraries the framework needs are built first, static, from the Debian
# sources that scripts/setup.sh unpacked, into build-win/deps/prefix; they are built again only
# when their sources or this script change. Run scripts/setup.sh first.
set -euo pipefail

deps_prefix=build-win/deps/prefix
toolchain=cmake/mingw-w64-x86_64.cmake

# Builds one unpacked source tree with CMake and installs it into the prefix. Arguments: the
# source package, then CMake options.
build_dependency() {
    local package="$1"; shift
    local source
    source="$(find "build-win/deps/src/$package" -mindepth 1 -maxdepth 1 -type d | head -n1)"
    [ -n "$source" ] || { echo "build-windows.sh: no sources of $package: run scripts/setup.sh" >&2; return 1; }
    local stamp="build-win/deps/$package.built"
    local signature
    signature="$(basename "$source") $(sha256sum "$0" "$toolchain" | cut -c1-16 | tr '\n' ' ')"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$signature" ]; then
        return 0
    fi
    local build="build-win/deps/build-$package"
    rm -rf "$build"
    cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$PWD/$deps_prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON "$@" >/dev/null
    cmake --build "$build" -j"$(nproc)" >/dev/null
    cmake --install "$build" >/dev/null
    echo "$signature" >"$stamp"
}

main() {
    cd "$(dirname "$0")/.."
    mkdir -p "$deps_prefix"

    # zlib comes from libz-mingw-w64-dev, linked static.
    build_dependency libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_USE_STATIC_LIBS=ON -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
    build_dependency libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
    # The framework's loader compiles libjpeg with JPEG_INTERNALS, which reads jpegint.h as well.
    local jpeg_source
    jpeg_source="$(find build-win/deps/src/libjpeg-turbo -mindepth 1 -maxdepth 1 -type d | head -n1)"
    install -m 644 "$jpeg_source/jpegint.h" "$deps_prefix/include/"

    cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE="$PWD/$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DVELQOR_WINDOWS_DEPS="$PWD/$deps_prefix"
    cmake --build build-win -j"$(nproc)"
}

(return 0 2>/dev/null) || main "$@"
