#pragma once

#include "processor/EditorSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

// Where the editor's pieces go for a given window size. Pure, so the table can be checked without a window.
namespace editorlayout
{
inline constexpr int kTopBarHeight = 56;
inline constexpr int kBandPanelHeight = 138;
inline constexpr int kMinWidth = kMinEditorWidth, kMinHeight = kMinEditorHeight;
inline constexpr int kMaxWidth = kMaxEditorWidth, kMaxHeight = kMaxEditorHeight;
inline constexpr int kDefaultWidth = kDefaultEditorWidth, kDefaultHeight = kDefaultEditorHeight;

// Below this width the title zone narrows and the subtitle shortens.
inline constexpr int kWideWindow = 1000;

// The subtitle's long form fits when the previous button starts at least this far right.
inline constexpr int kLongSubtitleMinX = 212;

struct Layout
{
    juce::Rectangle<int> title, prevButton, presetButton, nextButton, analyzerButton, rangeBox,
                         outputKnob, bypassButton, bandPanel, graph;
};

inline Layout computeLayout (int width, int height)
{
    Layout layout;
    juce::Rectangle<int> area (0, 0, std::max (width, 0), std::max (height, 0));
    auto bar = area.removeFromTop (kTopBarHeight).reduced (16, 11);

    layout.title = bar.removeFromLeft (width < kWideWindow ? 168 : 200);

    layout.bypassButton = bar.removeFromRight (100);
    bar.removeFromRight (12);
    auto outputStrip = bar.removeFromRight (124);
    bar.removeFromRight (14);
    layout.rangeBox = bar.removeFromRight (92);
    bar.removeFromRight (6);
    layout.analyzerButton = bar.removeFromRight (104);
    bar.removeFromRight (24);

    // The knob reaches into the bar's margins; the rest of the strip holds caption, value and meter.
    layout.outputKnob = outputStrip.removeFromLeft (44).expanded (0, 7);

    layout.prevButton = bar.removeFromLeft (34);
    bar.removeFromLeft (6);
    layout.presetButton = bar.removeFromLeft (std::clamp (bar.getWidth() - 40, 120, 340));
    bar.removeFromLeft (6);
    layout.nextButton = bar.removeFromLeft (34);

    layout.bandPanel = area.removeFromBottom (kBandPanelHeight);
    layout.graph = area.reduced (14, 10);
    return layout;
}
} // namespace editorlayout
