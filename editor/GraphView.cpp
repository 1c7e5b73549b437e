#include "editor/GraphView.h"

#include "editor/EQEditor.h"

GraphView::GraphView (EQEditor& editor) : owner (editor)
{
    setWantsKeyboardFocus (false);
}

GraphView::~GraphView() = default;

void GraphView::resized()
{
    plotArea = getLocalBounds().toFloat().reduced (1.0f);
}

void GraphView::paint (juce::Graphics&) {}

double GraphView::displayRangeDb() const { return 12.0; }
float GraphView::xForFrequency (double) const { return plotArea.getX(); }
double GraphView::frequencyForX (float) const { return 1000.0; }
float GraphView::yForDb (double) const { return plotArea.getCentreY(); }
double GraphView::dbForY (float) const { return 0.0; }
juce::Point<float> GraphView::nodePosition (int) const { return plotArea.getCentre(); }
float GraphView::widthHandleX (int, int) const { return plotArea.getCentreX(); }
void GraphView::updateCurves() {}
void GraphView::drawGrid (juce::Graphics&) {}
void GraphView::drawAnalyzer (juce::Graphics&) {}
juce::Path GraphView::analyzerPath (const std::vector<float>&, bool) const { return {}; }
