#!/usr/bin/env bash
# What Velqor's window costs the GUI thread it paints on in a Linux DAW, through the real window:
# velqor-host opens the built bundle's editor on a virtual X server in each state below, lets it
# settle, then reports the CPU time its whole process used over the measured stretch, as a fraction
# of one core (the X server's own work is not counted). The editor frame benchmark's summary of tick
# and repaint times follows, so that one command gives both.
#
# usage: bench/window-cost.sh [BUILD_DIR]   (default: the repository's build/)
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$repo/build}"
settle_ms=1000
measure_ms=8000

host="$build_dir/bin/velqor-host"
frame_bench="$build_dir/bin/EditorFrame_bench"
bundles=("$build_dir"/Velqor_artefacts/*/VST3/Velqor.vst3)
for needed in "$host" "$frame_bench" "${bundles[0]}"; do
    if [ ! -e "$needed" ]; then
        echo "window-cost: $needed is missing: build Velqor_VST3, VelqorHost and EditorFrame_bench" >&2
        exit 1
    fi
done

# Each state: its name, then velqor-host's options for it.
states=(
    "Flat, analyser off, no audio (nothing moves)|--program 0 --analyser off"
    "Telephone, analyser off, no audio|--program 31 --analyser off"
    "Telephone, analyser off, noise (the meter moves)|--program 31 --analyser off --play noise"
    "Telephone, analyser pre+post finest, noise|--program 31 --analyser pre+post --resolution 3 --play noise --size 1120x700"
    "Telephone, analyser pre+post finest, noise|--program 31 --analyser pre+post --resolution 3 --play noise --size 2400x1600"
)

pictures="$(mktemp -d)"
trap 'rm -rf "$pictures"' EXIT

echo "velqor-host's CPU time over $((measure_ms / 1000)) s with the editor open (after $settle_ms ms settling), fraction of one core"
printf '%-50s %-10s %s\n' "state" "size" "cpu"
for i in "${!states[@]}"; do
    name="${states[$i]%%|*}"
    read -r -a options <<< "${states[$i]#*|}"
    output="$(xvfb-run -a -s "-screen 0 2560x1700x24" "$host" snapshot "${bundles[0]}" "${options[@]}" \
        --wait-ms "$settle_ms" --measure-ms "$measure_ms" --out "$pictures/state-$i.png")"
    size="$(sed -n 's/^editor size: //p' <<< "$output")"
    cpu="$(sed -n 's/^cpu: \([0-9.]*\) of one core.*/\1/p' <<< "$output")"
    if [ -z "$cpu" ]; then
        echo "window-cost: velqor-host printed no CPU load for \"$name\":" >&2
        echo "$output" >&2
        exit 1
    fi
    printf '%-50s %-10s %s\n' "$name" "$size" "$cpu"
done

echo
echo "$frame_bench:"
"$frame_bench" | sed -n '/^Editor frame,/,$p'
