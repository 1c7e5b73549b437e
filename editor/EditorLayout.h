#pragma once

#include "processor/EditorSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

namespace velqor
{
// Where the editor's pieces go for a given window size. Pure, so the table can be checked without a window.
namespace layout
{
inline constexpr int kTopBarHeight = 56;
inline constexpr int kBandPanelHeight = 138;
inline constexpr int kMinWidth = kMinEditorWidth, kMinHeight = kMinEditorHeight;
inline constexpr int kMaxWidth = kMaxEditorWidth, kMaxHeight = kMaxEditorHeight;
inline constexpr int kDefaultWidth = kDefaultEditorWidth, kDefaultHeight = kDefaultEditorHeight;

// The subtitle's long form fits when the first control starts at least this far right.
inline constexpr int kLongSubtitleMinX = 212;

// The preset button's widest.
inline constexpr int kMaxPresetWidth = 340;

struct Layout
{
    juce::Rectangle<int> title, undoButton, redoButton, prevButton, presetButton, nextButton, aButton, bButton, copyButton,
                         analyzerButton, rangeBox, outputKnob, outputReadout, bypassButton, bandPanel, graph;
};

inline Layout computeLayout (int width, int height)
{
    Layout layout;
    juce::Rectangle<int> area (0, 0, std::max (width, 0), std::max (height, 0));
    auto bar = area.removeFromTop (kTopBarHeight).reduced (16, 11);

    // The top bar's controls and gaps grow from their compact sizes at the minimum width to their
    // full ones at the default width; the preset button takes what is left, up to its widest.
    const double growth = std::clamp (static_cast<double> (width - kMinWidth) / (kDefaultWidth - kMinWidth), 0.0, 1.0);
    const auto size = [growth] (int compact, int full) { return compact + juce::roundToInt ((full - compact) * growth); };
    // The segments of one control share their border.
    const auto segment = [&bar] (int segmentWidth, const juce::Rectangle<int>& before)
    {
        bar.removeFromLeft (segmentWidth - 1);
        return before.withX (before.getRight() - 1).withWidth (segmentWidth);
    };

    layout.title = bar.removeFromLeft (size (122, 200));

    layout.bypassButton = bar.removeFromRight (size (80, 100));
    bar.removeFromRight (size (8, 12));
    auto outputStrip = bar.removeFromRight (size (100, 124));
    bar.removeFromRight (size (10, 14));
    layout.rangeBox = bar.removeFromRight (size (72, 92));
    bar.removeFromRight (6);
    layout.analyzerButton = bar.removeFromRight (size (76, 92));
    bar.removeFromRight (size (10, 20));

    // The knob reaches into the bar's margins; the rest of the strip holds caption, value and meter.
    layout.outputKnob = outputStrip.removeFromLeft (44).expanded (0, 7);
    layout.outputReadout = outputStrip;

    layout.undoButton = bar.removeFromLeft (size (26, 30));
    layout.redoButton = segment (size (26, 30), layout.undoButton);
    bar.removeFromLeft (size (10, 16));

    const int arrowWidth = size (26, 34), presetGap = size (4, 6), groupGap = size (10, 16);
    const int letterWidth = size (22, 28), copyWidth = size (34, 36);
    const int comparisonWidth = 2 * letterWidth + copyWidth - 2;
    layout.prevButton = bar.removeFromLeft (arrowWidth);
    bar.removeFromLeft (presetGap);
    layout.presetButton = bar.removeFromLeft (std::clamp (bar.getWidth() - presetGap - arrowWidth - groupGap - comparisonWidth, 0, kMaxPresetWidth));
    bar.removeFromLeft (presetGap);
    layout.nextButton = bar.removeFromLeft (arrowWidth);
    bar.removeFromLeft (groupGap);

    layout.aButton = bar.removeFromLeft (letterWidth);
    layout.bButton = segment (letterWidth, layout.aButton);
    layout.copyButton = segment (copyWidth, layout.bButton);

    layout.bandPanel = area.removeFromBottom (kBandPanelHeight);
    layout.graph = area.reduced (14, 10);
    return layout;
}
} // namespace layout
} // namespace velqor
