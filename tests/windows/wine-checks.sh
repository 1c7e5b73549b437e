#!/usr/bin/env bash
# The Windows module's checks, registered with ctest by tests/windows/CMakeLists.txt:
#   wine-checks.sh shape       BUNDLE                      exports, imports, resources, stripped, moduleinfo.json
#   wine-checks.sh validator   BUNDLE VALIDATOR            the SDK's validator under Wine
#   wine-checks.sh render      BUNDLE RENDER LINUX_BUNDLE LINUX_RENDER CASES WORK
#                                                          the same samples and states through both modules
#   wine-checks.sh editor      BUNDLE RENDER STATE X,Y WORK
#                                                          the editor on Xvfb, at the size a state saved, before
#                                                          and after a click on the next-program arrow at X,Y
# Windows programs run through Wine in the prefix $WINEPREFIX.
set -euo pipefail

objdump=x86_64-w64-mingw32-objdump

fail() { echo "FAIL: $*" >&2; exit 1; }

module_of() { echo "$1/Contents/x86_64-win/Velqor.vst3"; }

check_shape() {
    local bundle="$1" module dump
    module="$(module_of "$bundle")"
    [ -f "$module" ] || fail "no module at $module"
    dump="$("$objdump" -p "$module")"

    local exports
    exports="$(awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next } on && NF == 0 { exit } on { print $NF }' <<<"$dump" | sort | tr '\n' ' ')"
    [ "$exports" = "ExitDll GetPluginFactory InitDll " ] || fail "exports are: $exports"

    # Windows' own DLLs only: nothing of the MinGW runtime (libstdc++, libgcc, winpthread) nor of
    # the image libraries may be needed beside the module.
    local dll
    while read -r dll; do
        case "${dll,,}" in
            advapi32.dll | comdlg32.dll | dxgi.dll | gdi32.dll | imm32.dll | kernel32.dll | msvcrt.dll | \
            ole32.dll | oleaut32.dll | shell32.dll | shlwapi.dll | user32.dll | version.dll | wininet.dll | \
            winmm.dll | ws2_32.dll | wsock32.dll | comctl32.dll | d2d1.dll | dwrite.dll | opengl32.dll | dwmapi.dll) ;;
            *) fail "imports $dll, which is no Windows system DLL" ;;
        esac
    done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump")

    # The version resource (type 16) and the DLL's manifest (type 24, id 2), both in US English.
    local resources
    resources="$(sed -n '/The .rsrc Resource Directory section/,$p' <<<"$dump")"
    grep -q 'Entry: ID: 0x000010' <<<"$resources" || fail "no version resource"
    grep -q 'Entry: ID: 0x000018' <<<"$resources" || fail "no manifest resource"
    [ "$(grep -c 'Entry: ID: 0x000409' <<<"$resources")" -eq 2 ] || fail "resources not in language 0x0409"
    local strings expected
    strings="$(x86_64-w64-mingw32-strings -el "$module" | tr '\n' '|')"
    for expected in "040904E4" "CompanyName|Quenwick" "FileDescription|Velqor" "FileVersion|1.0.0" \
                    "ProductName|Velqor" "ProductVersion|1.0.0"; do
        [[ "$strings" == *"|$expected|"* ]] || fail "the version resource lacks $expected"
    done
    local manifest
    manifest="$(x86_64-w64-mingw32-strings -n 8 "$module" | tr -d '\n')"
    [[ "$manifest" == *'requestedExecutionLevel level="asInvoker"'* ]] || fail "the manifest does not ask for asInvoker"
    [[ "$manifest" == *'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"'* ]] || fail "the manifest lacks common controls 6"

    [ -z "$(x86_64-w64-mingw32-nm "$module" 2>/dev/null)" ] || fail "the module is not stripped"

    local info="$bundle/Contents/Resources/moduleinfo.json"
    [ -s "$info" ] || fail "no $info"
    grep -q '"Name": "Velqor"' "$info" || fail "moduleinfo.json does not name Velqor"
    echo "shape: 3 exports, system DLLs only, version resource and manifest, stripped, moduleinfo.json"
}

check_validator() {
    local bundle="$1" validator="$2" log
    log="$(wine "$validator" "$bundle" 2>&1)" || { echo "$log"; fail "the validator failed"; }
    local summary
    summary="$(grep -E '^Result: [0-9]+ tests passed, [0-9]+ tests failed' <<<"$log" | tail -n1)"
    echo "validator: $summary"
    [[ "$summary" =~ ^Result:\ ([0-9]+)\ tests\ passed,\ 0\ tests\ failed ]] || { echo "$log"; fail "validator: $summary"; }
    [ "${BASH_REMATCH[1]}" -gt 0 ] || fail "the validator ran no test"
}

check_render() {
    local bundle="$1" render="$2" linux_bundle="$3" linux_render="$4" cases="$5" work="$6"
    [ -x "$linux_render" ] && [ -d "$linux_bundle" ] || fail "the Linux build is missing: $linux_render, $linux_bundle"
    rm -rf "$work" && mkdir -p "$work/linux" "$work/windows"
    "$linux_render" render "$linux_bundle" "$cases" "$work/linux" || fail "the Linux render failed"
    wine "$render" render "$bundle" "$cases" "$work/windows" || fail "the Windows render failed"

    # Bit-identical, but for the last bit of a float here and there: the two platforms' maths
    # libraries round a few results of the filter design differently (one unit in the last place
    # of a double), which now and then moves an output sample to the neighbouring float.
    local names=() name identical=0 result
    mapfile -t names < <(sed -n 's/^\([^#][^:]*\):.*/\1/p' "$cases")
    for name in "${names[@]}"; do
        result="$("$linux_render" compare "$work/linux/$name.f32" "$work/windows/$name.f32" 1)" \
            || fail "render $name: $result"
        if [ "$result" = identical ]; then
            identical=$((identical + 1))
        else
            echo "render $name: $result"
        fi
    done
    echo "render: ${#names[@]} cases, $identical bit-identical, the others within one unit in the last place"

    # Each module loads both modules' states: the same parameters four ways.
    local linux_states=() windows_states=()
    for name in "${names[@]}"; do
        linux_states+=("$work/linux/$name.state")
        windows_states+=("$work/windows/$name.state")
    done
    "$linux_render" params "$linux_bundle" "${linux_states[@]}" >"$work/linux-reads-linux.txt"
    "$linux_render" params "$linux_bundle" "${windows_states[@]}" >"$work/linux-reads-windows.txt"
    wine "$render" params "$bundle" "${linux_states[@]}" | tr -d '\r' >"$work/windows-reads-linux.txt"
    wine "$render" params "$bundle" "${windows_states[@]}" | tr -d '\r' >"$work/windows-reads-windows.txt"
    local reading
    for reading in linux-reads-windows windows-reads-linux windows-reads-windows; do
        cmp -s "$work/linux-reads-linux.txt" "$work/$reading.txt" \
            || { diff "$work/linux-reads-linux.txt" "$work/$reading.txt" | head -20; fail "state: $reading differs from linux-reads-linux"; }
    done
    echo "state: ${#names[@]} states of each module load in the other with the same $(grep -c ' = ' "$work/linux-reads-linux.txt") parameter values"
}

check_editor() {
    local bundle="$1" render="$2" state="$3" arrow="$4" work="$5"
    rm -rf "$work" && mkdir -p "$work"
    # The same state, saved at another window size (the same number of digits: the length stays).
    sed -e 's/uiW="1120"/uiW="1300"/' -e 's/uiH="700"/uiH="820"/' "$state" >"$work/sized.state"
    cmp -s "$state" "$work/sized.state" && fail "the state has no window size to change"
    # A Wine server lingers a few seconds after its last program, and a program started meanwhile
    # joins its desktop: let the one of a program without a display end first, and this one too.
    wineserver -w
    local out
    out="$(xvfb-run -a -s "-screen 0 1600x1000x24" wine "$render" editor "$bundle" 2500 "$arrow" \
               "$work/before.png" "$work/after.png" "$work/sized.state" | tr -d '\r')" || { echo "$out"; fail "the editor did not run"; }
    wineserver -w
    echo "$out"
    grep -qx 'size: 1300x820' <<<"$out" || fail "the editor did not open at the saved size"
    local before after
    before="$(sed -n 's/^program before: //p' <<<"$out")"
    after="$(sed -n 's/^program after: //p' <<<"$out")"
    [ -n "$after" ] && [ "$before" != "$after" ] || fail "the click did not change the program ($before, $after)"
    cmp -s "$work/before.png" "$work/after.png" && fail "the window did not repaint after the click"
    echo "editor: $work/before.png ($before), $work/after.png ($after)"
}

check="$1"; shift
case "$check" in
    shape) check_shape "$@" ;;
    validator) check_validator "$@" ;;
    render) check_render "$@" ;;
    editor) check_editor "$@" ;;
    *) fail "unknown check $check" ;;
esac
