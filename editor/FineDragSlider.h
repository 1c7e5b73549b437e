#pragma once

#include "editor/FineDrag.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A slider whose drag moves a tenth as far while Shift is held; the framework's slider has no
// fine mode of its own.
class FineDragSlider : public juce::Slider
{
public:
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

private:
    FineDrag drag;
};
