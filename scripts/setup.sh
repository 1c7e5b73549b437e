#!/usr/bin/env bash
# Installs what building and testing Velqor needs on Debian 12, and the pinned npm packages that
# carry the embedded fonts. Safe to run again: it installs only what is missing. Run it as an
# ordinary user with sudo rights (it calls sudo for the Debian packages) or as root.
set -euo pipefail

packages=(
    cmake g++ make pkg-config ccache
    juce-modules-source
    libgtest-dev libbenchmark-dev
    # velqor-host shows the editor on an X server and plays input into it; the tests run it on Xvfb.
    libx11-dev libxtst-dev xvfb xauth
    # ...and as a GTK 3 host's window, which reads keys through XInput2.
    libgtk-3-dev
    # The build applies a fix to a copy of one framework source.
    patch
)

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

    local missing=() p
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    # Any Node.js with npm will do; Debian's own packages only where there is none.
    command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)

    if [ ${#missing[@]} -gt 0 ]; then
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        echo "Installing: ${missing[*]}"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi

    # The lock file pins exact versions and checksums; package scripts never run.
    if [ ! package-lock.json -ot node_modules/.package-lock.json ] || ! fonts_intact; then
        npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
    fi
}

# Sourced (as the tests do), it only defines the functions.
(return 0 2>/dev/null) || main "$@"
