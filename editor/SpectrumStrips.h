#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velqor
{
namespace graph
{
// What a frame of a spectrum line changes. A line's fill and stroke change only between where it
// was drawn and where it is drawn now, so a frame repaints vertical strips around that band instead
// of everything from the line's highest point down to the floor: on noise, a fraction of the area.
struct LineRows
{
    const std::vector<float>& before;   // the row the line was drawn at, at each of its points
    const std::vector<float>& now;      // and the row it is drawn at now (the same count)
};

struct StripLayout
{
    float firstX = 0.0f;      // the first point's x; the others follow every step
    float step = 1.0f;
    int left = 0, right = 0;  // the columns the strips may cover, [left, right)
    int top = 0, bottom = 0;  // and the rows, [top, bottom)
    float reach = 2.0f;       // how far a line's pixels reach from its points: half its width and its edge
    int column = 16;          // the narrowest strip
    int mergeArea = 2048;     // neighbours join when that adds at most this many pixels
};

// Appends to strips the areas, left to right, that hold every pixel a line of points moving from
// `before` to `now` changes: each column where a point of the segments crossing it moved, over the
// rows between the highest and the lowest of those segments' points before and now. Neighbouring
// columns join into one strip while that costs fewer pixels than painting another strip would.
inline void appendChangedStrips (std::vector<juce::Rectangle<int>>& strips, LineRows rows, const StripLayout& layout)
{
    const auto count = static_cast<int> (std::min (rows.before.size(), rows.now.size()));
    if (count == 0 || layout.right <= layout.left || layout.bottom <= layout.top || layout.step <= 0.0f)
        return;

    // The points whose segments or joins reach into [x0, x1).
    const auto firstPoint = [&] (float x) { return std::clamp (static_cast<int> (std::floor ((x - layout.reach - layout.firstX) / layout.step)), 0, count - 1); };
    const auto lastPoint = [&] (float x) { return std::clamp (static_cast<int> (std::ceil ((x + layout.reach - layout.firstX) / layout.step)), 0, count - 1); };

    juce::Rectangle<int> open;
    for (int x0 = layout.left; x0 < layout.right; x0 += layout.column)
    {
        const int x1 = std::min (x0 + layout.column, layout.right);
        const int from = firstPoint (static_cast<float> (x0)), to = lastPoint (static_cast<float> (x1));
        bool moved = false;
        float high = rows.now[static_cast<size_t> (from)], low = high;
        for (int i = from; i <= to; ++i)
        {
            const float was = rows.before[static_cast<size_t> (i)], is = rows.now[static_cast<size_t> (i)];
            moved = moved || was != is;
            high = std::min ({ high, was, is });
            low = std::max ({ low, was, is });
        }

        juce::Rectangle<int> area;
        if (moved)
        {
            const int y0 = std::max (layout.top, static_cast<int> (std::floor (high - layout.reach)));
            const int y1 = std::min (layout.bottom, static_cast<int> (std::ceil (low + layout.reach)));
            area = { x0, y0, x1 - x0, std::max (0, y1 - y0) };
        }

        if (! open.isEmpty() && ! area.isEmpty())
        {
            const auto joined = open.getUnion (area);
            const auto size = [] (juce::Rectangle<int> r) { return static_cast<long> (r.getWidth()) * r.getHeight(); };
            if (size (joined) - size (open) - size (area) <= layout.mergeArea)
            {
                open = joined;
                continue;
            }
        }
        if (! open.isEmpty())
            strips.push_back (open);
        open = area;
    }
    if (! open.isEmpty())
        strips.push_back (open);
}
} // namespace graph
} // namespace velqor
