#pragma once

#include "editor/EditorModel.h"
#include "editor/FineDrag.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velqor
{
// A knob of the window: its drag moves a tenth as far while Shift is held (the framework's slider
// has no fine mode of its own), and its wheel turns are wheel turns of the model's history.
class FineDragSlider : public juce::Slider
{
public:
    explicit FineDragSlider (EditorModel&);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    EditorModel& model;
    FineDrag drag;
};
} // namespace velqor
