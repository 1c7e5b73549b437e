/*
 * Builds a band's right-click menu from its settings and carries out the item chosen in it. Each
 * sub-menu numbers its items from its block's base plus the choice index, so applyBandMenuResult
 * recovers both the parameter and the value by testing the bases from the highest down, and the
 * three commands by their fixed numbers. Solo is read from and toggled through the model; every
 * other item sets a band parameter through it.
 */
#include "editor/BandMenu.h"

#include "editor/EditorModel.h"
#include "processor/ParameterLayout.h"

namespace velqor
{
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
} // namespace

juce::PopupMenu createBandMenu (EditorModel& model, int band)
{
    // The settings are copied once here, so the menu shows the band as it stood when the menu was
    // built.
    const auto settings = model.control().getBandSettings()[static_cast<size_t> (band)];

    juce::PopupMenu menu;
    menu.addSectionHeader ("Band " + juce::String (band + 1));
    menu.addSubMenu ("Shape", choiceMenu (bandChoiceNames (BandParam::type), kBandMenuShapeBase, static_cast<int> (settings.type)));
    // The slope sub-menu is built but disabled for shapes without a slope; its tick comes from the
    // slope in dB per octave mapped to a choice index.
    menu.addSubMenu ("Slope", choiceMenu (bandChoiceNames (BandParam::slope), kBandMenuSlopeBase, slopeChoiceIndex (settings.slopeDbPerOct)),
                     shapeUsesSlope (settings.type));
    menu.addSubMenu ("Stereo", choiceMenu (bandChoiceNames (BandParam::place), kBandMenuPlaceBase, static_cast<int> (settings.place)));
    menu.addSeparator();
    menu.addItem (kBandMenuOn, "On", true, settings.on);
    menu.addItem (kBandMenuSolo, "Solo (listen to this band)", true, model.soloBand() == band);
    menu.addItem (kBandMenuRemove, "Remove band");
    return menu;
}

void applyBandMenuResult (EditorModel& model, int band, int result)
{
    if (result == 0 || band < 0 || band >= kNumBands)
        return;

    // Read again rather than reusing the menu's copy, because the band may have changed while the
    // menu was open; On toggles from this live value.
    const auto live = model.control().getBandSettings()[static_cast<size_t> (band)];
    if (! live.used)
        return;

    // Tested from the highest base down: 302 passes the first test and sets place 2, while 201
    // fails it and sets slope 1; the commands 1 to 3 fall below every base.
    if (result >= kBandMenuPlaceBase)
        model.setBandValue (band, BandParam::place, static_cast<float> (result - kBandMenuPlaceBase));
    else if (result >= kBandMenuSlopeBase)
        model.setBandValue (band, BandParam::slope, static_cast<float> (result - kBandMenuSlopeBase));
    else if (result >= kBandMenuShapeBase)
        model.setBandValue (band, BandParam::type, static_cast<float> (result - kBandMenuShapeBase));
    else if (result == kBandMenuOn)
        model.setBandValue (band, BandParam::on, live.on ? 0.0f : 1.0f);
    else if (result == kBandMenuSolo)
        model.toggleSolo (band);
    else if (result == kBandMenuRemove)
        model.removeBand (band);
}
} // namespace velqor
