#pragma once

#include "editor/OtherTracks.h"
#include "processor/BandSettings.h"
#include "processor/EditorSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace velqor
{
class EditorModel;

// The top bar's preset browser, analyser menu and range selector: what they show and what a
// choice does. The menus are built anew on every click and shown asynchronously; the handlers
// take the chosen result, so they can be driven directly. Message thread only.

// Preset menu results: 1 is Flat, 2 + i is factory preset i.
inline constexpr int kFlatMenuResult = 1;
inline constexpr int kFirstPresetMenuResult = 2;

// Analyser menu results: modes from 1, resolutions from 10, speeds from 20, display rates from 30.
inline constexpr int kFirstModeResult = 1;
inline constexpr int kFirstResolutionResult = 10;
inline constexpr int kFirstSpeedResult = 20;
inline constexpr int kFirstRateResult = 30;
// The "Other tracks" submenu: the masking switch, and the listed tracks from 100 in the list's order.
inline constexpr int kShowMaskingResult = 40;
inline constexpr int kFirstOtherTrackResult = 100;

// "CATEGORY  /  Name" for a preset, else "CUSTOM" when a band is in use, else "FLAT".
juce::String presetLabel (int currentPreset, const BandSnapshot& bands);

juce::PopupMenu buildPresetMenu (int currentPreset);
// With the "Other tracks" submenu: a switch for each other instance listed, or a disabled line
// when there is none, and the masking view's switch.
juce::PopupMenu buildAnalyzerMenu (int mode, int resolution, int speed, int rate,
                                   const std::vector<OtherTracks::MenuEntry>& others = {}, bool showMasking = true);

// The five display ranges, item ID k standing for displayRange k - 1; selects the given one silently.
void fillRangeBox (juce::ComboBox&, int displayRange);

// Selects the item of a display range (clamped) without telling the box's listeners.
void showDisplayRange (juce::ComboBox&, int displayRange);

// The arrows: direction -1 for the previous preset, +1 for the next, with Flat in the cycle.
void stepPreset (EditorModel&, int direction);

// What a menu choice does; a result of 0 or below (dismissed) changes nothing, others are clamped.
void handlePresetMenuResult (EditorModel&, int result);
void handleAnalyzerMenuResult (EditorSettings&, int result);
// The "Other tracks" submenu's results, for the tracks listed when the menu was built; returns
// whether the result was one of them.
bool handleOtherTracksMenuResult (OtherTracks&, const std::vector<OtherTracks::MenuEntry>& listed, int result);

// Stores the range selector's choice in the settings.
void handleRangeChange (const juce::ComboBox&, EditorSettings&);

// The menus, shown below their buttons; a choice made after the button has gone is dropped.
void showPresetMenu (EditorModel&, juce::Component& button);
void showAnalyzerMenu (EditorSettings&, OtherTracks&, juce::Component& button, std::function<void()> changed);

// The analyser menu as it opens now, with the other tracks listed at that moment, and what its
// result does.
struct AnalyzerMenu
{
    juce::PopupMenu menu;
    std::function<void (int)> handle;
};
AnalyzerMenu analyzerMenu (EditorSettings&, OtherTracks&, std::function<void()> changed);
} // namespace velqor
