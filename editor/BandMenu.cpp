#include "editor/BandMenu.h"

#include "editor/EQEditor.h"
#include "processor/EQProcessor.h"
#include "processor/ParameterLayout.h"

namespace
{
// A submenu with one item per choice, numbered from base, the current choice ticked.
juce::PopupMenu choiceMenu (const juce::StringArray& names, int base, int current)
{
    juce::PopupMenu menu;
    for (int i = 0; i < names.size(); ++i)
        menu.addItem (base + i, names[i], true, i == current);
    return menu;
}

// Solo toggles: choosing it on the soloed band ends the solo, on any other band moves it there.
void toggleSolo (std::atomic<int>& soloBand, int band)
{
    auto current = soloBand.load();
    while (! soloBand.compare_exchange_weak (current, current == band ? -1 : band))
    {
    }
}
} // namespace

juce::StringArray bandChoiceNames (EQProcessor& processor, const char* suffix)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (bandParameterId (0, suffix))))
        return choice->choices;
    return {};
}

juce::PopupMenu createBandMenu (EQProcessor& processor, int band)
{
    const auto settings = processor.getBandSettings()[static_cast<size_t> (band)];

    juce::PopupMenu menu;
    menu.addSectionHeader ("Band " + juce::String (band + 1));
    menu.addSubMenu ("Shape", choiceMenu (bandChoiceNames (processor, "type"), kBandMenuShapeBase, settings.type));
    menu.addSubMenu ("Slope", choiceMenu (bandChoiceNames (processor, "slope"), kBandMenuSlopeBase, slopeChoiceIndex (settings.slopeDbPerOct)),
                     shapeUsesSlope (settings.type));
    menu.addSubMenu ("Stereo", choiceMenu (bandChoiceNames (processor, "place"), kBandMenuPlaceBase, settings.place));
    menu.addSeparator();
    menu.addItem (kBandMenuOn, "On", true, settings.on);
    menu.addItem (kBandMenuSolo, "Solo (listen to this band)", true, processor.soloBand.load() == band);
    menu.addItem (kBandMenuRemove, "Remove band");
    return menu;
}

void applyBandMenuResult (EQEditor& editor, int band, int result)
{
    auto& processor = editor.processor;
    if (result == 0 || band < 0 || band >= kNumBands)
        return;

    const auto live = processor.getBandSettings()[static_cast<size_t> (band)];
    if (! live.used)
        return;

    if (result >= kBandMenuPlaceBase)
        processor.setBandParameter (band, "place", static_cast<float> (result - kBandMenuPlaceBase));
    else if (result >= kBandMenuSlopeBase)
        processor.setBandParameter (band, "slope", static_cast<float> (result - kBandMenuSlopeBase));
    else if (result >= kBandMenuShapeBase)
        processor.setBandParameter (band, "type", static_cast<float> (result - kBandMenuShapeBase));
    else if (result == kBandMenuOn)
        processor.setBandParameter (band, "on", live.on ? 0.0f : 1.0f);
    else if (result == kBandMenuSolo)
        toggleSolo (processor.soloBand, band);
    else if (result == kBandMenuRemove)
    {
        processor.removeBand (band);
        editor.selectBand (-1);
    }

    editor.bandPanel.refresh();
}
