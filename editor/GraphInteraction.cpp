#include "editor/GraphView.h"

#include "editor/EQEditor.h"

void GraphView::mouseMove (const juce::MouseEvent&) {}
void GraphView::mouseExit (const juce::MouseEvent&) {}
void GraphView::mouseDown (const juce::MouseEvent&) {}
void GraphView::mouseDrag (const juce::MouseEvent&) {}
void GraphView::mouseUp (const juce::MouseEvent&) {}
void GraphView::mouseDoubleClick (const juce::MouseEvent&) {}
void GraphView::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
int GraphView::bandAt (juce::Point<float>) const { return -1; }
void GraphView::beginDrag (int, bool) {}
void GraphView::endDrag() {}
void GraphView::showBandMenu (int) {}
void GraphView::drawHoverInfo (juce::Graphics&) {}
