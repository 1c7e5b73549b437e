#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velqor
{
class EditorModel;

// The right-click menu of a band on the graph: what it offers and what a chosen item does.

// Item numbers: the three commands, then a block of a hundred per sub-menu, offset by the choice index.
enum BandMenuItem : int
{
    kBandMenuOn = 1,
    kBandMenuSolo = 2,
    kBandMenuRemove = 3,
    kBandMenuShapeBase = 100,
    kBandMenuSlopeBase = 200,
    kBandMenuPlaceBase = 300
};

// The menu of a band, from its live settings and the solo.
juce::PopupMenu createBandMenu (EditorModel&, int band);

// Carries out a chosen item (0: dismissed) for the band. The choice arrives after the menu closes,
// so a band that has gone out of use meanwhile, or an index outside the bands, is left alone.
void applyBandMenuResult (EditorModel&, int band, int result);
} // namespace velqor
