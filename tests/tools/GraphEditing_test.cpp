#include "support/RunHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velqor
{
// Editing a band on the graph of the real bundle's window, with the X server's mouse and keyboard.
namespace
{
// The plot of the graph at the default window size of 1120 x 700: the graph sits at (14, 66) and is
// 1092 x 486; its plot is inset by 1 px. The default display range is ±12 dB, whose ends lie 18 px
// inside the plot.
constexpr double plotX = 15.0, plotWidth = 1090.0, plotCentreY = 66.0 + 1.0 + 242.0, levelSpan = 242.0 - 18.0, rangeDb = 12.0;

int pixelX (double hz) { return juce::roundToInt (plotX + plotWidth * std::log (hz / 20.0) / std::log (1000.0)); }
int pixelY (double db) { return juce::roundToInt (plotCentreY - db / rangeDb * levelSpan); }
double frequencyAt (int x) { return 20.0 * std::pow (1000.0, (x - plotX) / plotWidth); }

// One pixel's step in frequency, as a ratio.
const double pixelRatio = std::pow (1000.0, 1.0 / plotWidth);

juce::String point (int x, int y) { return juce::String (x) + "," + juce::String (y); }

HostRun interact (const juce::String& actions)
{
    return runHostInWindow ("interact", { "--actions", actions });
}

double number (const HostRun& run, const juce::String& name)
{
    return hostParameterText (run.output, name).getDoubleValue();
}

bool isOn (const HostRun& run, const juce::String& name)
{
    return hostParameterText (run.output, name).equalsIgnoreCase ("on");
}

const auto kiloHertz = point (pixelX (1000.0), pixelY (6.0));
const auto twoHundredHertz = point (pixelX (200.0), pixelY (6.0));

// A double-click on empty graph space adds band 1 at the pointer: a Bell at 1 kHz and +6 dB.
const auto addAtOneKiloHertz = "dclick " + kiloHertz + "; wait 600";
// Then its node is dragged to 200 Hz (the wait keeps the press from counting as a third click).
const auto dragToTwoHundred = addAtOneKiloHertz + "; drag " + kiloHertz + " " + twoHundredHertz + "; wait 200";
} // namespace

TEST (GraphEditing, DoubleClickOnEmptySpaceAddsABandAtThePointer)
{
    const auto run = interact (addAtOneKiloHertz);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    EXPECT_TRUE (isOn (run, "Band 1 In use")) << run.output;
    EXPECT_EQ (hostParameterText (run.output, "Band 1 Shape"), "Bell");
    EXPECT_NEAR (number (run, "Band 1 Frequency") / frequencyAt (pixelX (1000.0)), 1.0, pixelRatio - 1.0);
    EXPECT_NEAR (number (run, "Band 1 Gain"), 6.0, rangeDb / levelSpan);
    EXPECT_FALSE (isOn (run, "Band 2 In use"));
}

TEST (GraphEditing, DraggingTheNodeMovesItsFrequency)
{
    const auto run = interact (dragToTwoHundred);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    EXPECT_TRUE (isOn (run, "Band 1 In use")) << run.output;
    EXPECT_NEAR (number (run, "Band 1 Frequency") / frequencyAt (pixelX (200.0)), 1.0, pixelRatio - 1.0);
    EXPECT_NEAR (number (run, "Band 1 Gain"), 6.0, rangeDb / levelSpan);
}

TEST (GraphEditing, DeleteKeyRemovesTheSelectedBand)
{
    const auto run = interact (dragToTwoHundred + "; key Delete");
    ASSERT_EQ (run.exitCode, 0) << run.output;
    ASSERT_TRUE (hostParameterText (run.output, "Band 1 In use").isNotEmpty()) << run.output;

    EXPECT_FALSE (isOn (run, "Band 1 In use")) << run.output;
}
} // namespace velqor
