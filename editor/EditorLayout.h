#pragma once

#include "processor/EditorSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>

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

// The band panel's controls for the selected band, in the panel's own coordinates. Right of the
// band grid come the filter's controls (three selectors with their captions, three knobs, three
// buttons), then the dynamic part's (its switch, the detector's choice and the meter in a column,
// four knobs). Where both sections do not fit side by side they take turns, chosen with two tabs
// at the right end. Every size grows from a compact one to its full one as room allows.
struct BandPanelLayout
{
    bool paged = false;
    juce::Rectangle<int> filterTab, dynamicTab;       // empty unless paged
    std::array<juce::Rectangle<int>, 3> selectors;    // shape, slope, stereo: the boxes
    int captionX = 0;                                 // where the selectors' captions start
    std::array<juce::Rectangle<int>, 3> knobs;        // frequency, gain, Q
    std::array<juce::Rectangle<int>, 3> buttons;      // on, solo, remove
    std::array<juce::Rectangle<int>, 3> dynamicRows;  // the switch, the detector, the meter
    std::array<juce::Rectangle<int>, 4> dynamicKnobs; // threshold, range, attack, release
    int dynamicDividerX = 0;                          // the line before the dynamic part, 0 when paged
    int right = 0;                                    // the right edge of the rightmost control shown
};

inline constexpr int kBandControlsX = 246;  // right of the band grid and its "+"
inline constexpr int kBandRowsY = 28, kBandRowHeight = 30, kBandKnobHeight = 98;

inline BandPanelLayout computeBandPanelLayout (int width)
{
    // Compact and full widths: selectors, gap, a filter knob, buttons, dynamic column, a dynamic knob.
    struct Sizes
    {
        int selectors, gap, knob, buttons, column, dynamicKnob;
    };
    constexpr Sizes compact { 160, 12, 72, 80, 106, 62 }, full { 190, 18, 100, 120, 130, 100 };
    const auto filterWidth = [] (const Sizes& s) { return s.selectors + s.gap + 3 * s.knob + s.gap + s.buttons; };
    const auto dynamicWidth = [] (const Sizes& s) { return s.column + s.gap + 4 * s.dynamicKnob; };
    const auto grown = [&] (double t)
    {
        const auto size = [t] (int c, int f) { return c + juce::roundToInt ((f - c) * std::clamp (t, 0.0, 1.0)); };
        return Sizes { size (compact.selectors, full.selectors), size (compact.gap, full.gap), size (compact.knob, full.knob),
                       size (compact.buttons, full.buttons), size (compact.column, full.column), size (compact.dynamicKnob, full.dynamicKnob) };
    };
    const auto growthFor = [] (int room, int least, int most) { return static_cast<double> (room - least) / (most - least); };

    BandPanelLayout layout;
    constexpr int tabWidth = 76;
    const int room = std::max (width - 16 - kBandControlsX, 0);
    const int sideBySide = filterWidth (compact) + compact.gap + dynamicWidth (compact);
    layout.paged = room < sideBySide;
    // Paged, the tabs take a column at the right end.
    const int pageRoom = room - tabWidth - compact.gap;

    const auto filter = grown (layout.paged ? growthFor (pageRoom, filterWidth (compact), filterWidth (full))
                                            : growthFor (room, sideBySide, filterWidth (full) + full.gap + dynamicWidth (full)));
    // Paged, the dynamic part starts under the header's text, 14 px in.
    constexpr int pageIndent = 14;
    const auto dynamic = layout.paged ? grown (growthFor (pageRoom - pageIndent, dynamicWidth (compact), dynamicWidth (full))) : filter;

    const auto row = [] (int x, int w, int i) { return juce::Rectangle<int> (x, kBandRowsY + kBandRowHeight * i + 2, w, kBandRowHeight - 4); };
    const auto knob = [] (int x, int w) { return juce::Rectangle<int> (x, kBandRowsY, w, kBandKnobHeight); };

    // The selectors' captions take the column's first 58 px.
    int x = kBandControlsX;
    constexpr int captionWidth = 58;
    layout.captionX = x + 14;
    for (int i = 0; i < 3; ++i)
        layout.selectors[static_cast<size_t> (i)] = row (x + captionWidth, filter.selectors - captionWidth, i);
    x += filter.selectors + filter.gap;
    for (auto& k : layout.knobs)
    {
        k = knob (x, filter.knob);
        x += filter.knob;
    }
    x += filter.gap;
    for (int i = 0; i < 3; ++i)
        layout.buttons[static_cast<size_t> (i)] = row (x, filter.buttons, i);
    x += filter.buttons;
    const int filterRight = x;

    if (layout.paged)
    {
        x = kBandControlsX + pageIndent;
    }
    else
    {
        layout.dynamicDividerX = x + dynamic.gap / 2;
        x += dynamic.gap;
    }
    for (int i = 0; i < 3; ++i)
        layout.dynamicRows[static_cast<size_t> (i)] = row (x, dynamic.column, i);
    x += dynamic.column + dynamic.gap;
    for (auto& k : layout.dynamicKnobs)
    {
        k = knob (x, dynamic.dynamicKnob);
        x += dynamic.dynamicKnob;
    }
    layout.right = std::max (filterRight, x);

    if (layout.paged)
    {
        const int tabsX = std::max (kBandControlsX + room - tabWidth, layout.right + compact.gap);
        layout.filterTab = row (tabsX, tabWidth, 0);
        layout.dynamicTab = row (tabsX, tabWidth, 1);
        layout.right = layout.dynamicTab.getRight();
    }
    return layout;
}
} // namespace layout
} // namespace velqor
