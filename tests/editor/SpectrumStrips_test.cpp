#include "editor/SpectrumStrips.h"

#include <gtest/gtest.h>

#include <vector>

namespace velqor
{
namespace
{
// 65 points a step of 4 px apart from x = 2, over columns [0, 256) and rows [0, 200).
graph::StripLayout layout()
{
    graph::StripLayout l;
    l.firstX = 2.0f;
    l.step = 4.0f;
    l.left = 0;
    l.right = 256;
    l.top = 0;
    l.bottom = 200;
    l.reach = 2.0f;
    l.column = 16;
    l.mergeArea = 256;
    return l;
}

std::vector<juce::Rectangle<int>> strips (const std::vector<float>& before, const std::vector<float>& now, graph::StripLayout l = layout())
{
    std::vector<juce::Rectangle<int>> out;
    graph::appendChangedStrips (out, { before, now }, l);
    return out;
}
} // namespace

TEST (SpectrumStrips, NothingMovedNothingToRepaint)
{
    const std::vector<float> line (65, 100.0f);
    EXPECT_TRUE (strips (line, line).empty());
    EXPECT_TRUE (strips ({}, {}).empty());
}

// One point moving repaints the columns its two segments cross, over the rows between its old and
// new places and its neighbours', widened by the line's reach.
TEST (SpectrumStrips, AMovedPointRepaintsAroundItsSegments)
{
    const std::vector<float> before (65, 100.0f);
    auto now = before;
    now[20] = 60.0f;   // x = 82
    const auto out = strips (before, now);
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0], juce::Rectangle<int> (64, 58, 32, 44)) << out[0].toString();
    EXPECT_TRUE (out[0].contains (juce::Rectangle<int> (78, 60, 8, 40)));
}

// Changes far apart stay apart; neighbouring columns at about the same rows join; every strip
// stays inside the layout's rows.
TEST (SpectrumStrips, StripsJoinOnlyWhereThatCostsLittle)
{
    struct Case { const char* what; std::vector<int> moved; float to; size_t expected; };
    for (const auto& c : { Case { "two far apart", { 5, 55 }, 60.0f, 2 }, Case { "a run of neighbours", { 20, 21, 22, 23, 24, 25 }, 90.0f, 1 },
                           Case { "up to the edge", { 0, 64 }, -50.0f, 2 } })
    {
        const std::vector<float> before (65, 100.0f);
        auto now = before;
        for (const int i : c.moved)
            now[static_cast<size_t> (i)] = c.to;
        const auto out = strips (before, now);
        EXPECT_EQ (out.size(), c.expected) << c.what;
        for (const auto& strip : out)
            EXPECT_TRUE (juce::Rectangle<int> (0, 0, 256, 200).contains (strip)) << c.what << ": " << strip.toString();
    }
}

// A line that appears from below the plot (not drawn before) repaints down to the floor.
TEST (SpectrumStrips, ALineAppearingRepaintsDownToTheFloor)
{
    const std::vector<float> before (65, 230.0f), now (65, 120.0f);
    const auto out = strips (before, now);
    ASSERT_FALSE (out.empty());
    for (const auto& strip : out)
    {
        EXPECT_EQ (strip.getY(), 118);
        EXPECT_EQ (strip.getBottom(), 200);
    }
    EXPECT_EQ (out.front().getX(), 0);
    EXPECT_EQ (out.back().getRight(), 256);
}
} // namespace velqor
