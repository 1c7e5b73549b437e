#include "editor/GraphView.h"

#include "editor/EQEditor.h"
#include "editor/GraphGeometry.h"
#include "processor/EQProcessor.h"

GraphView::GraphView (EQEditor& editor) : owner (editor)
{
    setWantsKeyboardFocus (false);
}

GraphView::~GraphView() = default;

void GraphView::resized()
{
    plotArea = { 1.0f, 1.0f, static_cast<float> (juce::jmax (0, getWidth() - 2)), static_cast<float> (juce::jmax (0, getHeight() - 2)) };
}

void GraphView::paint (juce::Graphics&) {}

double GraphView::displayRangeDb() const { return eqgraph::displayRangeDb (owner.processor.displayRange); }
double GraphView::sampleRate() const { return eqgraph::graphSampleRate (owner.processor.getSampleRate()); }
bool GraphView::hasUsablePlot() const noexcept { return eqgraph::isUsablePlot (plotArea); }
float GraphView::xForFrequency (double hz) const { return eqgraph::xForFrequency (plotArea, hz); }
double GraphView::frequencyForX (float x) const { return eqgraph::frequencyForX (plotArea, x); }
float GraphView::yForDb (double db) const { return eqgraph::yForDb (plotArea, displayRangeDb(), db); }
double GraphView::dbForY (float y) const { return eqgraph::dbForY (plotArea, displayRangeDb(), y); }

juce::Point<float> GraphView::nodePosition (int band) const
{
    return eqgraph::nodePosition (plotArea, displayRangeDb(), owner.bandSnapshot[static_cast<size_t> (band)], sampleRate());
}

float GraphView::widthHandleX (int band, int side) const
{
    const auto& b = owner.bandSnapshot[static_cast<size_t> (band)];
    return xForFrequency (eqgraph::widthHandleFrequency (b.freq, b.q, side));
}
void GraphView::updateCurves() {}
void GraphView::drawGrid (juce::Graphics&) {}
void GraphView::drawAnalyzer (juce::Graphics&) {}
juce::Path GraphView::analyzerPath (const std::vector<float>&, bool) const { return {}; }
