#include "editor/BandPanel.h"

#include "editor/EQEditor.h"

BandPanel::BandPanel (EQEditor& owner) : editor (owner)
{
    refresh();
}

BandPanel::~BandPanel() = default;

void BandPanel::refresh() {}
void BandPanel::paint (juce::Graphics&) {}
void BandPanel::resized() {}
void BandPanel::mouseDown (const juce::MouseEvent&) {}
