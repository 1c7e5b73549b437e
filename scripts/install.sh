#!/usr/bin/env bash
# Builds the plug-in and velqor-host in Release, installs the VST3 bundle into ~/.vst3 of the user
# who runs the DAW and loads the installed bundle with velqor-host to show that it works.
#
# Run it as yourself (it calls sudo for missing Debian packages). Run through sudo, it installs
# for the user who called sudo, owned by that user, not into root's own ~/.vst3.
set -euo pipefail

# Prints "FOLDER OWNER": where the bundle goes and who owns it. Arguments: the effective user id,
# $SUDO_USER and $HOME as the script sees them.
install_destination() {
    local uid="$1" sudo_user="$2" home="$3"
    if [ "$uid" -eq 0 ] && [ -n "$sudo_user" ] && [ "$sudo_user" != root ]; then
        local user_home
        if ! user_home="$(getent passwd "$sudo_user" | cut -d: -f6)" || [ -z "$user_home" ]; then
            echo "install.sh: no home folder for the user $sudo_user" >&2
            return 1
        fi
        echo "$user_home/.vst3 $sudo_user"
    else
        echo "$home/.vst3 $(id -un "$uid")"
    fi
}

main() {
    cd "$(dirname "$0")/.."

    local destination owner
    read -r destination owner < <(install_destination "$(id -u)" "${SUDO_USER:-}" "$HOME") || exit 1
    [ -n "$destination" ] || exit 1

    scripts/setup.sh --linux-only
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
    cmake --build build --target Velqor_VST3 VelqorHost -j"$(nproc)"

    # Built through sudo in the user's clone: the build and the font packages stay the clone's owner's.
    if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ]; then
        chown -R --reference=. build node_modules
    fi

    mkdir -p "$destination"
    rm -rf "$destination/Velqor.vst3"
    cp -R build/Velqor_artefacts/Release/VST3/Velqor.vst3 "$destination/"
    chown "$owner:" "$destination" && chown -R "$owner:" "$destination/Velqor.vst3"
    echo "Installed $destination/Velqor.vst3"

    build/bin/velqor-host info "$destination/Velqor.vst3"
}

# Sourced (as the tests do), it only defines the functions.
(return 0 2>/dev/null) || main "$@"
