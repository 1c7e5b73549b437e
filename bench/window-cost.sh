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
    "Telephone, pre+post finest, noise, 30 frames|--program 31 --analyser pre+post --resolution 3 --frame-rate 30 --play noise --size 1120x700"
    "Telephone, pre+post finest, noise, 30 frames|--program 31 --analyser pre+post --resolution 3 --frame-rate 30 --play noise --size 2400x1600"
    "Telephone, pre+post finest, noise, 60 frames|--program 31 --analyser pre+post --resolution 3 --frame-rate 60 --play noise --size 1120x700"
    "Telephone, pre+post finest, noise, 60 frames|--program 31 --analyser pre+post --resolution 3 --frame-rate 60 --play noise --size 2400x1600"
    "Telephone, post finest, noise, 30 frames|--program 31 --analyser post --resolution 3 --frame-rate 30 --play noise --size 1120x700"
)

pictures="$(mktemp -d)"
others=()
trap 'for pid in "${others[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$pictures"' EXIT

# velqor-host's load over the measured stretch with these options (snapshot's, or interact's when
# the first is "interact"), then the editor's size if open.
measure() {
    local output cpu size command=snapshot
    if [ "${1:-}" = interact ]; then
        command=interact
        shift
    fi
    output="$(xvfb-run -a -s "-screen 0 2560x1700x24" "$host" "$command" "${bundles[0]}" "$@" \
        --wait-ms "$settle_ms" --measure-ms "$measure_ms" --out "$pictures/state.png")"
    cpu="$(sed -n 's/^cpu: \([0-9.]*\) of one core.*/\1/p' <<< "$output")"
    if [ -z "$cpu" ]; then
        echo "window-cost: velqor-host printed no CPU load for $*:" >&2
        echo "$output" >&2
        return 1
    fi
    size="$(sed -n 's/^editor size: //p' <<< "$output")"
    echo "$cpu $size"
}

# The floor: the same host with the plug-in loaded, streaming or not, and no window open.
read -r floor_silent _ <<< "$(measure --program 31 --editor closed)"
read -r floor_noise _ <<< "$(measure --program 31 --play noise --editor closed)"
# The host's own window, as for the editor but with nothing of the plug-in in it: what any plug-in
# window costs in this host before the plug-in draws anything.
read -r host_window _ <<< "$(measure --program 31 --editor empty --size 1120x700)"
[ -n "$floor_silent" ] && [ -n "$floor_noise" ] && [ -n "$host_window" ] || exit 1

echo "velqor-host's CPU time over $((measure_ms / 1000)) s with the editor open (after $settle_ms ms settling), fraction of one core;"
echo "floor: the same host without a window (silent $floor_silent, streaming noise $floor_noise); window: cpu - floor"
echo "the host's own window at 1120x700 with nothing of the plug-in in it, silent: $host_window" \
     "(floor + $(awk -v c="$host_window" -v f="$floor_silent" 'BEGIN { printf "%.3f", c - f }'))"
printf '%-50s %-10s %-6s %-6s %s\n' "state" "size" "cpu" "floor" "window"
for i in "${!states[@]}"; do
    name="${states[$i]%%|*}"
    read -r -a options <<< "${states[$i]#*|}"
    read -r cpu size <<< "$(measure "${options[@]}")"
    [ -n "$cpu" ] || exit 1
    floor="$floor_silent"
    [[ " ${options[*]} " == *" --play "* ]] && floor="$floor_noise"
    printf '%-50s %-10s %-6s %-6s %s\n' "$name" "$size" "$cpu" "$floor" "$(awk -v c="$cpu" -v f="$floor" 'BEGIN { printf "%.3f", c - f }')"
done

# Other tracks: three more instances, each in a process of its own with its track's name and
# streaming noise, and the window showing none of them, then the first three its "Other tracks" menu
# lists (at the default size: the analyser button, then the submenu's rows). The pointer rests in
# the window in both, so that its tooltips cost the same.
for name in Kick Bass Keys; do
    "$host" snapshot "${bundles[0]}" --editor closed --track-name "$name" --play noise --wait-ms 600000 \
        --out "$pictures/$name.png" > /dev/null 2>&1 &
    others+=("$!")
done
sleep 2
choose() { echo "click 710,28; wait 400; move 712,184; wait 500; click 810,$1; wait 300"; }
rest="move 1000,620"
tracks_state="Telephone, pre+post finest, noise, 30 frames"
read -r cpu0 size <<< "$(measure interact --program 31 --analyser pre+post --resolution 3 --frame-rate 30 --play noise --actions "$rest")"
read -r cpu3 _ <<< "$(measure interact --program 31 --analyser pre+post --resolution 3 --frame-rate 30 --play noise \
    --actions "$(choose 184); $(choose 202); $(choose 220); $rest")"
[ -n "$cpu0" ] && [ -n "$cpu3" ] || exit 1
for pid in "${others[@]}"; do kill "$pid" 2>/dev/null || true; done
others=()
echo
echo "with three other instances streaming in processes of their own:"
printf '%-50s %-10s %-6s %-6s %s\n' "$tracks_state, 0 other tracks shown" "$size" "$cpu0" "$floor_noise" "$(awk -v c="$cpu0" -v f="$floor_noise" 'BEGIN { printf "%.3f", c - f }')"
printf '%-50s %-10s %-6s %-6s %s\n' "$tracks_state, 3 other tracks shown" "$size" "$cpu3" "$floor_noise" "$(awk -v c="$cpu3" -v f="$floor_noise" 'BEGIN { printf "%.3f", c - f }')"

echo
echo "$frame_bench:"
"$frame_bench" | sed -n '/^Editor frame,/,$p'
