#include "editor/EditorModel.h"

EditorModel::EditorModel (BandControl& control)
    : processor (control), snapshot (control.getBandSettings()), shownSolo (control.getSoloBand())
{
}

bool EditorModel::isUsed (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, kNumBands) && band (index).used;
}

void EditorModel::selectBand (int index)
{
    const auto live = processor.getBandSettings();
    if (! juce::isPositiveAndBelow (index, kNumBands) || ! live[static_cast<size_t> (index)].used)
        index = -1;

    if (const int solo = processor.getSoloBand(); solo >= 0 && solo != index)
        processor.setSoloBand (-1);

    ModelChange change;
    change.selection = index != selected;
    selected = index;
    update (change);
}

int EditorModel::addBand (FilterShape shape, double freq, double gain, double q)
{
    const int index = processor.addBand (static_cast<int> (shape), freq, gain, q);
    if (index >= 0)
        selectBand (index);
    return index;
}

void EditorModel::removeBand (int index)
{
    if (! juce::isPositiveAndBelow (index, kNumBands))
        return;

    processor.removeBand (index);
    processor.setSoloBand (-1);
    ModelChange change;
    change.selection = selected != -1;
    selected = -1;
    update (change);
}

void EditorModel::setSolo (int index, bool on)
{
    processor.setSoloBand (on ? index : -1);
    update ({});
}

void EditorModel::toggleSolo (int index)
{
    setSolo (index, processor.getSoloBand() != index);
}

void EditorModel::setBandValue (int index, BandParam parameter, float plainValue)
{
    processor.setBandParameter (index, parameter, plainValue);
    update ({});
}

void EditorModel::applyPreset (int index)
{
    processor.applyPresetFromEditor (index);
    selectBand (-1);
}

void EditorModel::refresh()
{
    update ({});
}

void EditorModel::update (ModelChange change)
{
    const auto bands = processor.getBandSettings();
    for (size_t b = 0; b < bands.size(); ++b)
        if (! sameBand (bands[b], snapshot[b]))
            change.bands |= 1u << b;
    snapshot = bands;

    // The host (automation, a program change, a loaded state) may take the selected band out of use.
    if (selected >= 0 && ! snapshot[static_cast<size_t> (selected)].used)
    {
        processor.setSoloBand (-1);
        selected = -1;
        change.selection = true;
    }

    // A solo outlives its band only if nobody looks: a band removed elsewhere must not stay auditioned.
    if (const int solo = processor.getSoloBand(); juce::isPositiveAndBelow (solo, kNumBands) && ! snapshot[static_cast<size_t> (solo)].used)
        processor.setSoloBand (-1);

    const int solo = processor.getSoloBand();
    change.solo = change.solo || solo != shownSolo;
    shownSolo = solo;

    if (change.any())
        listeners.call ([&change] (Listener& l) { l.modelChanged (change); });
}
