// The band panel in the real window: the built bundle opened by our host under an X server, clicked
// and typed into as a user would.

#include "support/RunHost.h"

#include <gtest/gtest.h>

namespace velqor
{
namespace
{
// In the editor at its default 1120 x 700 the band panel starts at y 562: "+" sits at (216, 40) with
// 30 x 58 in it, the frequency knob at (418, 28) with 72 x 98, its value box the bottom 20 px; the
// dynamic part's switch at (738, 30) with 106 x 26, the threshold knob at (856, 28) with 62 x 98.
constexpr auto kClickPlus = "click 231,631";
constexpr auto kClickFrequencyValue = "click 454,678";
constexpr auto kClickDynamic = "click 791,605";
constexpr auto kClickThresholdValue = "click 887,678";
} // namespace

TEST (BandPanelPicture, PlusAddsBandOneAndTypedFrequencySetsIt)
{
    const auto picture = testWorkDirectory().getChildFile ("band-panel.png");
    picture.deleteFile();

    const auto plusOnly = runHostInWindow ("interact", { "--actions", kClickPlus });
    ASSERT_EQ (plusOnly.exitCode, 0) << plusOnly.output;
    EXPECT_EQ (hostParameterText (plusOnly.output, "Band 1 In use"), "On");
    EXPECT_NEAR (hostParameterText (plusOnly.output, "Band 1 Frequency").getDoubleValue(), 1000.0, 0.01);
    EXPECT_EQ (hostParameterText (plusOnly.output, "Band 2 In use"), "Off");

    const auto typed = runHostInWindow ("interact", { "--actions", juce::String (kClickPlus) + "; " + kClickFrequencyValue + "; type 2.5k; key Return",
                                                      "--out", picture.getFullPathName() });
    ASSERT_EQ (typed.exitCode, 0) << typed.output;
    EXPECT_NEAR (hostParameterText (typed.output, "Band 1 Frequency").getDoubleValue(), 2500.0, 0.01);
    EXPECT_EQ (hostParameterText (typed.output, "Band 1 Gain"), "0.00") << "the other knobs keep their values";
    EXPECT_TRUE (picture.existsAsFile());
}

TEST (BandPanelPicture, TheDynamicSwitchAndATypedThresholdReachTheBand)
{
    const auto run = runHostInWindow ("interact", { "--actions", juce::String (kClickPlus) + "; " + kClickDynamic + "; " + kClickThresholdValue
                                                                     + "; type 35; key Return" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (hostParameterText (run.output, "Band 1 Dynamic"), "On");
    EXPECT_NEAR (hostParameterText (run.output, "Band 1 Threshold").getDoubleValue(), -35.0, 0.01) << "a threshold typed without its sign";
    EXPECT_EQ (hostParameterText (run.output, "Band 2 Dynamic"), "Off");
}
} // namespace velqor
