#include "editor/PresetMenus.h"

#include "editor/AnalyzerSettings.h"
#include "editor/EQEditor.h"
#include "editor/GraphGeometry.h"
#include "processor/EQProcessor.h"
#include "processor/FactoryPresets.h"

#include <algorithm>
#include <array>

namespace
{
constexpr int kMaxDisplayRange = static_cast<int> (eqgraph::kDisplayRangesDb.size()) - 1;
const std::array<const char*, 3> kModeNames { "Off", "Post EQ", "Pre + post EQ" };
const std::array<const char*, 4> kResolutionNames { "Low", "Medium", "High", "Maximum" };
const std::array<const char*, 3> kSpeedNames { "Fast", "Medium", "Slow" };
using analyzersettings::kMaxMode;
using analyzersettings::kMaxResolution;
using analyzersettings::kMaxSpeed;

bool anyBandUsed (const BandSnapshot& bands)
{
    return std::any_of (bands.begin(), bands.end(), [] (const BandSettings& b) { return b.used; });
}

// Shows a menu in the editor's theme (a menu does not take the look of the component it opens
// from) and hands the result to the handler only while the editor still exists.
void showMenu (EQEditor& editor, juce::PopupMenu menu, juce::Component& target, void (*handler) (EQEditor&, int))
{
    menu.setLookAndFeel (&editor.theme);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target),
                        [safeEditor = juce::Component::SafePointer<EQEditor> (&editor), handler] (int result)
                        {
                            if (auto* e = safeEditor.getComponent())
                                handler (*e, result);
                        });
}
} // namespace

juce::String presetLabel (int currentPreset, const BandSnapshot& bands)
{
    if (currentPreset >= 0 && currentPreset < kNumFactoryPresets)
    {
        const auto& preset = getFactoryPresets()[static_cast<size_t> (currentPreset)];
        return juce::String (preset.category).toUpperCase() + "  /  " + preset.name;
    }
    return anyBandUsed (bands) ? "CUSTOM" : "FLAT";
}

juce::PopupMenu buildPresetMenu (int currentPreset)
{
    juce::PopupMenu menu;
    menu.addItem (kFlatMenuResult, "Flat (no bands)", true, currentPreset == -1);

    const auto& presets = getFactoryPresets();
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

juce::PopupMenu buildAnalyzerMenu (int mode, int resolution, int speed)
{
    juce::PopupMenu menu;
    for (int i = 0; i <= kMaxMode; ++i)
        menu.addItem (kFirstModeResult + i, kModeNames[static_cast<size_t> (i)], true, mode == i);

    menu.addSeparator();

    juce::PopupMenu resolutionMenu;
    for (int i = 0; i <= kMaxResolution; ++i)
        resolutionMenu.addItem (kFirstResolutionResult + i,
                                juce::String (kResolutionNames[static_cast<size_t> (i)]) + " (" + juce::String (1 << analyzersettings::fftOrder (i)) + ")",
                                true, resolution == i);
    menu.addSubMenu ("Resolution", resolutionMenu);

    juce::PopupMenu speedMenu;
    for (int i = 0; i <= kMaxSpeed; ++i)
        speedMenu.addItem (kFirstSpeedResult + i, kSpeedNames[static_cast<size_t> (i)], true, speed == i);
    menu.addSubMenu ("Speed", speedMenu);

    return menu;
}

void fillRangeBox (juce::ComboBox& box, int displayRange)
{
    box.clear (juce::dontSendNotification);
    for (int i = 0; i <= kMaxDisplayRange; ++i)
        box.addItem (juce::String::fromUTF8 ("\xc2\xb1") + juce::String (juce::roundToInt (eqgraph::kDisplayRangesDb[static_cast<size_t> (i)])) + " dB", i + 1);

    showDisplayRange (box, displayRange);
}

void showDisplayRange (juce::ComboBox& box, int displayRange)
{
    box.setSelectedId (std::clamp (displayRange, 0, kMaxDisplayRange) + 1, juce::dontSendNotification);
}

void applyPresetFromEditor (EQEditor& editor, int index)
{
    editor.processor.applyPreset (index);
    editor.processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails {}.withProgramChanged (true));
    editor.selectBand (-1);
}

void stepPreset (EQEditor& editor, int direction)
{
    const int current = editor.processor.currentPreset.load();
    applyPresetFromEditor (editor, direction < 0 ? previousPresetIndex (current) : nextPresetIndex (current));
}

void handlePresetMenuResult (EQEditor& editor, int result)
{
    if (result <= 0)
        return;

    applyPresetFromEditor (editor, std::min (result, kFirstPresetMenuResult + kNumFactoryPresets - 1) - kFirstPresetMenuResult);
}

void handleAnalyzerMenuResult (EQEditor& editor, int result)
{
    if (result <= 0)
        return;

    auto& p = editor.processor;
    if (result >= kFirstSpeedResult)
        p.analyzerSpeed = std::min (result - kFirstSpeedResult, kMaxSpeed);
    else if (result < kFirstResolutionResult)
        p.analyzerMode = std::min (result - kFirstModeResult, kMaxMode);
    else
        p.analyzerResolution = std::min (result - kFirstResolutionResult, kMaxResolution);

    editor.repaint();
}

void handleRangeChange (EQEditor& editor)
{
    const int id = editor.rangeBox.getSelectedId();
    if (id <= 0)
        return; // nothing selected: keep the range

    editor.processor.displayRange = std::min (id - 1, kMaxDisplayRange);
    editor.graph.repaint();
}

void showPresetMenu (EQEditor& editor)
{
    showMenu (editor, buildPresetMenu (editor.processor.currentPreset.load()), editor.presetButton, handlePresetMenuResult);
}

void showAnalyzerMenu (EQEditor& editor)
{
    const auto& p = editor.processor;
    showMenu (editor, buildAnalyzerMenu (p.analyzerMode, p.analyzerResolution, p.analyzerSpeed), editor.analyzerButton,
              handleAnalyzerMenuResult);
}
