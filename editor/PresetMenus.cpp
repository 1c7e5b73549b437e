/*
 * Builds the top bar's popup menus and range box, and turns a chosen item's result number back
 * into a change of the model or settings. Each builder gives its items IDs from the fixed result
 * ranges, and each handler subtracts the same first ID to recover the index, so the two sides must
 * change together. Menus open asynchronously through showMenu. The analyser menu's handler keeps
 * the track list it was built from, so a result is read against the entries that were shown.
 */
#include "editor/PresetMenus.h"

#include "editor/AnalyzerSettings.h"
#include "editor/EditorModel.h"
#include "editor/GraphGeometry.h"
#include "processor/FactoryPresets.h"

#include <algorithm>
#include <array>

namespace velqor
{
namespace
{
// Indexed by a setting's value from 0 up to its kMax, which the builder's loops include, so each
// array needs kMax + 1 names.
const std::array<const char*, 3> kModeNames { "Off", "Post EQ", "Pre + post EQ" };
const std::array<const char*, 4> kResolutionNames { "Low", "Medium", "High", "Maximum" };
const std::array<const char*, 3> kSpeedNames { "Fast", "Medium", "Slow" };
using analyzer::kMaxMode;
using analyzer::kMaxResolution;
using analyzer::kMaxSpeed;
using analyzer::kMaxRate;

bool anyBandUsed (const BandSnapshot& bands)
{
    return std::any_of (bands.begin(), bands.end(), [] (const BandSettings& b) { return b.used; });
}

// Shows a menu in the button's look (a menu does not take the look of the component it opens
// from) and hands the result on only while the button, and so the window, still exists.
void showMenu (juce::PopupMenu menu, juce::Component& button, std::function<void (int)> handler)
{
    menu.setLookAndFeel (&button.getLookAndFeel());
    // The SafePointer turns null once the button is deleted, so a choice arriving after that calls
    // nothing; the handler is moved into the callback, which outlives this call.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (button),
                        [safeButton = juce::Component::SafePointer<juce::Component> (&button), handler = std::move (handler)] (int result)
                        {
                            if (safeButton != nullptr)
                                handler (result);
                        });
}
} // namespace

juce::String presetLabel (int currentPreset, const BandSnapshot& bands)
{
    if (currentPreset >= 0 && currentPreset < kNumFactoryPresets)
    {
        const auto& preset = getFactoryPresets()[static_cast<size_t> (currentPreset)];
        // A preset in category "Vocal" named "Air" reads "VOCAL  /  Air".
        return juce::String (preset.category).toUpperCase() + "  /  " + preset.name;
    }
    return anyBandUsed (bands) ? "CUSTOM" : "FLAT";
}

juce::PopupMenu buildPresetMenu (int currentPreset)
{
    juce::PopupMenu menu;
    menu.addItem (kFlatMenuResult, "Flat (no bands)", true, currentPreset == -1);

    const auto& presets = getFactoryPresets();
    // Categories keep the order of their first preset and appear once each; every submenu then
    // scans all presets for its own.
    juce::StringArray categories;
    for (const auto& preset : presets)
        categories.addIfNotAlreadyThere (preset.category);

    for (const auto& category : categories)
    {
        juce::PopupMenu subMenu;
        for (int i = 0; i < kNumFactoryPresets; ++i)
            if (category == presets[static_cast<size_t> (i)].category)
                subMenu.addItem (kFirstPresetMenuResult + i, presets[static_cast<size_t> (i)].name, true, i == currentPreset);

        menu.addSubMenu (category, subMenu);
    }
    return menu;
}

juce::PopupMenu buildAnalyzerMenu (int mode, int resolution, int speed, int rate,
                                   const std::vector<OtherTracks::MenuEntry>& others, bool showMasking)
{
    juce::PopupMenu menu;
    for (int i = 0; i <= kMaxMode; ++i)
        menu.addItem (kFirstModeResult + i, kModeNames[static_cast<size_t> (i)], true, mode == i);

    menu.addSeparator();

    juce::PopupMenu resolutionMenu;
    for (int i = 0; i <= kMaxResolution; ++i)
        resolutionMenu.addItem (kFirstResolutionResult + i,
                                juce::String (kResolutionNames[static_cast<size_t> (i)]) + " (" + juce::String (1 << analyzer::fftOrder (i)) + ")",
                                true, resolution == i);
    menu.addSubMenu ("Resolution", resolutionMenu);

    juce::PopupMenu speedMenu;
    for (int i = 0; i <= kMaxSpeed; ++i)
        speedMenu.addItem (kFirstSpeedResult + i, kSpeedNames[static_cast<size_t> (i)], true, speed == i);
    menu.addSubMenu ("Speed", speedMenu);

    juce::PopupMenu rateMenu;
    for (int i = 0; i <= kMaxRate; ++i)
        rateMenu.addItem (kFirstRateResult + i, juce::String (analyzer::framesPerSecond (i)) + " frames a second", true, rate == i);
    menu.addSubMenu ("Display rate", rateMenu);

    menu.addSeparator();
    juce::PopupMenu tracksMenu;
    // Track i gets result kFirstOtherTrackResult + i, so a result only means something against
    // this same vector, which analyzerMenu keeps for its handler.
    for (size_t i = 0; i < others.size(); ++i)
        tracksMenu.addItem (kFirstOtherTrackResult + static_cast<int> (i), others[i].name, true, others[i].chosen);
    if (others.empty())
        tracksMenu.addItem (kFirstOtherTrackResult, "No other instance is open", false, false);
    tracksMenu.addSeparator();
    tracksMenu.addItem (kShowMaskingResult, "Show masking", true, showMasking);
    menu.addSubMenu ("Other tracks", tracksMenu);

    return menu;
}

void fillRangeBox (juce::ComboBox& box, int displayRange)
{
    box.clear (juce::dontSendNotification);
    // IDs start at 1 because a ComboBox uses 0 for no selection; handleRangeChange subtracts the 1
    // again.
    for (int i = 0; i <= kMaxDisplayRange; ++i)
        box.addItem (juce::String::fromUTF8 ("\xc2\xb1") + juce::String (juce::roundToInt (graph::kDisplayRangesDb[static_cast<size_t> (i)])) + " dB", i + 1);

    showDisplayRange (box, displayRange);
}

void showDisplayRange (juce::ComboBox& box, int displayRange)
{
    box.setSelectedId (std::clamp (displayRange, 0, kMaxDisplayRange) + 1, juce::dontSendNotification);
}

void stepPreset (EditorModel& model, int direction)
{
    const int current = model.currentPreset();
    model.applyPreset (direction < 0 ? previousPresetIndex (current) : nextPresetIndex (current));
}

void handlePresetMenuResult (EditorModel& model, int result)
{
    if (result <= 0)
        return;

    // Results above the last preset clamp to it, and Flat's result 1 becomes 1 - 2 = -1, the index
    // buildPresetMenu ticks as Flat.
    model.applyPreset (std::min (result, kFirstPresetMenuResult + kNumFactoryPresets - 1) - kFirstPresetMenuResult);
}

void handleAnalyzerMenuResult (EditorSettings& settings, int result)
{
    if (result <= 0)
        return;

    // Ranges are tested from the highest first ID down: 22 sets speed 2, 12 sets resolution 2, 3
    // sets mode 2. Any result from 30 up, the masking switch's 40 and track results from 100
    // included, would be read as a rate.
    if (result >= kFirstRateResult)
        settings.analyzerRate = std::min (result - kFirstRateResult, kMaxRate);
    else if (result >= kFirstSpeedResult)
        settings.analyzerSpeed = std::min (result - kFirstSpeedResult, kMaxSpeed);
    else if (result < kFirstResolutionResult)
        settings.analyzerMode = std::min (result - kFirstModeResult, kMaxMode);
    else
        settings.analyzerResolution = std::min (result - kFirstResolutionResult, kMaxResolution);
}

bool handleOtherTracksMenuResult (OtherTracks& others, const std::vector<OtherTracks::MenuEntry>& listed, int result)
{
    if (result == kShowMaskingResult)
        others.setShowsMasking (! others.showsMasking());
    else if (result >= kFirstOtherTrackResult && result - kFirstOtherTrackResult < static_cast<int> (listed.size()))
        others.toggle (listed[static_cast<size_t> (result - kFirstOtherTrackResult)].id);
    else
        return false;
    return true;
}

void handleRangeChange (const juce::ComboBox& box, EditorSettings& settings)
{
    const int id = box.getSelectedId();
    if (id <= 0)
        return; // nothing selected: keep the range

    settings.displayRange = std::min (id - 1, kMaxDisplayRange);
}

void showPresetMenu (EditorModel& model, juce::Component& button)
{
    showMenu (buildPresetMenu (model.currentPreset()), button, [&model] (int result) { handlePresetMenuResult (model, result); });
}

AnalyzerMenu analyzerMenu (EditorSettings& settings, OtherTracks& others, std::function<void()> changed)
{
    // The catalogue is read here, when the menu opens, and not on the window's frames.
    auto listed = others.menuEntries();
    auto menu = buildAnalyzerMenu (settings.analyzerMode, settings.analyzerResolution, settings.analyzerSpeed, settings.analyzerRate,
                                   listed, others.showsMasking());
    return { std::move (menu),
             [&settings, &others, listed = std::move (listed), changed = std::move (changed)] (int result)
             {
                 // Other-tracks results must go first, since all of them are at or above
                 // kFirstRateResult and would otherwise be taken as display rates.
                 if (! handleOtherTracksMenuResult (others, listed, result))
                     handleAnalyzerMenuResult (settings, result);
                 // changed runs after every result, a dismissed menu's 0 included.
                 if (changed)
                     changed();
             } };
}

void showAnalyzerMenu (EditorSettings& settings, OtherTracks& others, juce::Component& button, std::function<void()> changed)
{
    auto shown = analyzerMenu (settings, others, std::move (changed));
    showMenu (std::move (shown.menu), button, std::move (shown.handle));
}
} // namespace velqor
