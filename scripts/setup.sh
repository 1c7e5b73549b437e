#!/usr/bin/env bash
# Installs what building and testing Velqor needs on Debian 12, and the pinned npm packages that
# carry the embedded fonts. Safe to run again: it installs only what is missing. Run it as an
# ordinary user with sudo rights (it calls sudo for the Debian packages) or as root. With
# --linux-only it leaves out the Windows module's cross compilers, Wine and Debian sources.
set -euo pipefail

packages=(
    cmake g++ make pkg-config ccache
    juce-modules-source
    libgtest-dev libbenchmark-dev
    # velqor-host shows the editor on an X server and plays input into it; the tests run it on Xvfb.
    libx11-dev libxtst-dev xvfb xauth
    # ...and as a GTK 3 host's window, which reads keys through XInput2.
    libgtk-3-dev
    # The build applies its fixes to copies of framework sources.
    patch
)

# The 64-bit Windows module: cross compilers, a static zlib, Wine for its tests, and what fetching
# and building libpng and libjpeg-turbo from Debian's sources takes. Not for --linux-only.
windows_packages=(
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
    wine wine64 dpkg-dev
)

# The Debian source packages that the Windows build compiles as static MinGW libraries, and where
# their unpacked sources go (scripts/build-windows.sh builds them from there).
windows_source_packages=(libpng1.6 libjpeg-turbo)
windows_sources_dir=build-win/deps/src

# The Debian archive's deb-src entries, written beside its deb entries already configured (one-line
# and deb822 forms), so that apt-get source reaches the same archive and nothing else. The security
# archive is left out: its pool has the binaries only.
# Prints nothing when a deb-src entry exists already.
debian_source_entries() {
    local sources_list="${1:-/etc/apt/sources.list}" sources_dir="${2:-/etc/apt/sources.list.d}"
    local files=()
    [ -f "$sources_list" ] && files+=("$sources_list")
    local f
    for f in "$sources_dir"/*.list "$sources_dir"/*.sources; do [ -f "$f" ] && files+=("$f"); done
    [ ${#files[@]} -gt 0 ] || return 0
    if grep -Eqs '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' "${files[@]}"; then
        return 0
    fi
    for f in "${files[@]}"; do
        case "$f" in
            *.sources)
                # Stanzas of type deb on the Debian archive, again as deb-src.
                awk 'BEGIN { RS = ""; ORS = "\n\n" }
                     /(^|\n)Types:[^\n]*deb/ && /(^|\n)URIs:[^\n]*\/debian\/?(\n|$| )/ && !/(^|\n)Enabled: *no/ {
                         out = ""
                         n = split($0, lines, "\n")
                         for (i = 1; i <= n; i++) {
                             if (lines[i] ~ /^#/) continue
                             if (lines[i] ~ /^Types:/) lines[i] = "Types: deb-src"
                             out = out lines[i] "\n"
                         }
                         printf "%s\n", out
                     }' "$f" ;;
            *)
                sed -n 's/^[[:space:]]*deb[[:space:]]\+\(.*\/debian\/\?[[:space:]].*\)$/deb-src \1/p' "$f" ;;
        esac
    done
}

# The font files the build embeds, as cmake/VelqorResources.cmake lists them: each must be there
# and start like a font (TrueType or OpenType), or the packages are installed again.
fonts_intact() {
    local found=0 source
    while read -r source; do
        found=1
        local file="node_modules/@expo-google-fonts/$source"
        [ -s "$file" ] || return 1
        if [[ "$file" == *.ttf ]]; then
            case "$(head -c 4 "$file" | od -An -tx1 | tr -d ' \n')" in
                00010000 | 74727565 | 4f54544f) ;;
                *) return 1 ;;
            esac
        fi
    done < <(sed -n 's/^ *"\([^"=]*\)=[^"]*"[ )]*$/\1/p' cmake/VelqorResources.cmake)
    [ "$found" -eq 1 ]
}

main() {
    cd "$(dirname "$0")/.."

    # --linux-only: what the Linux plug-in and its tests need, without the Windows module's tools.
    local windows=1
    [ "${1:-}" = "--linux-only" ] && windows=0
    [ "$windows" -eq 1 ] && packages+=("${windows_packages[@]}")

    local missing=() p
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    # Any Node.js with npm will do; Debian's own packages only where there is none.
    command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)

    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"

    local entries="" refresh=0
    [ "$windows" -eq 0 ] || entries="$(debian_source_entries)"
    if [ -n "$entries" ]; then
        # deb822 stanzas go into a .sources file, one-line entries into a .list file.
        local target=/etc/apt/sources.list.d/velqor-deb-src.list
        grep -q '^Types:' <<<"$entries" && target=/etc/apt/sources.list.d/velqor-deb-src.sources
        echo "Adding the archive's source entries: $target"
        printf '%s\n' "$entries" | $sudo tee "$target" >/dev/null
        refresh=1
    fi

    if [ ${#missing[@]} -gt 0 ] || [ "$refresh" -eq 1 ]; then
        $sudo apt-get update -qq
    fi
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi

    # Each source package once, unpacked into a folder of its own (apt-get source needs no root).
    [ "$windows" -eq 0 ] || mkdir -p "$windows_sources_dir"
    for p in "${windows_source_packages[@]}"; do
        [ "$windows" -eq 1 ] || break
        if [ ! -f "$windows_sources_dir/$p.unpacked" ]; then
            rm -rf "${windows_sources_dir:?}/$p"
            mkdir -p "$windows_sources_dir/$p"
            (cd "$windows_sources_dir/$p" && apt-get source -qq "$p" >/dev/null)
            touch "$windows_sources_dir/$p.unpacked"
        fi
    done

    # The lock file pins exact versions and checksums; package scripts never run.
    if [ ! package-lock.json -ot node_modules/.package-lock.json ] || ! fonts_intact; then
        npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
    fi
}

# Sourced (as the tests do), it only defines the functions.
(return 0 2>/dev/null) || main "$@"
