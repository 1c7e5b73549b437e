// The editor's size as a host that is not the framework sees it: resize limits through the view,
// a host's resize saved in the plug-in's state, and the content scale a host sets.

#include "support/TestHost.h"

#include <gtest/gtest.h>

namespace velqor
{
namespace
{
TEST (HostViewSize, LimitsAndAResizeSavedInTheState)
{
    const auto state = testWorkDirectory().getChildFile ("view-size-" + juce::String (juce::Random::getSystemRandom().nextInt64()) + ".state");
    const auto run = runTestHost ("new A; open A; wait 300; size A; constrain A 5000x3000; constrain A 300x200; "
                                  "resize A 1500x900; wait 300; size A; save A " + state.getFullPathName() + "; "
                                  "close A removed-first; open A; wait 300; size A; "
                                  "new B; load B " + state.getFullPathName() + "; open B; wait 300; size B");
    state.deleteFile();
    ASSERT_EQ (run.exitCode, 0) << run.output;

    EXPECT_EQ (hostField (run.output, "can resize A"), "yes");
    EXPECT_EQ (hostField (run.output, "constrain A 5000x3000"), "2400x1600");
    EXPECT_EQ (hostField (run.output, "constrain A 300x200"), "860x540");
    EXPECT_EQ (hostField (run.output, "resized A"), "1500x900");
    // At first, after the resize, and in a view opened again.
    EXPECT_EQ (hostFields (run.output, "size A"), juce::StringArray ({ "1120x700", "1500x900", "1500x900" })) << run.output;
    // Another instance given the saved state opens at the size it was left at.
    EXPECT_EQ (hostField (run.output, "size B"), "1500x900");
}

struct ScaleCase
{
    float factor;
    bool beforeAttaching;
    const char* size; // the default 1120x700 times the factor
};

class HostContentScale : public testing::TestWithParam<ScaleCase>
{
};

// The host's scale multiplies the view's size, the window it asks for and the picture's
// resolution, while the layout and the saved size stay those of the logical size.
TEST_P (HostContentScale, ScalesTheViewNotTheLayoutOrTheSavedSize)
{
    const auto& scale = GetParam();
    const juce::String factor (scale.factor);
    PictureFiles pictures;
    const auto plain = pictures.path ("plain"), scaled = pictures.path ("scaled");
    const auto state = testWorkDirectory().getChildFile ("scaled-" + juce::String (juce::Random::getSystemRandom().nextInt64()) + ".state");

    juce::String script = "new R; open R; wait 500; snap R " + plain + "; close R removed-first; new A; ";
    script << (scale.beforeAttaching ? "open A " + factor + "; " : "open A; wait 300; scale A " + factor + "; ");
    script << "wait 500; size A; frame A; snap A " << scaled << "; save A " << state.getFullPathName() << "; ";
    script << "new B; load B " << state.getFullPathName() << "; open B; wait 300; size B";

    const auto run = runTestHost (script);
    state.deleteFile();
    ASSERT_EQ (run.exitCode, 0) << run.output;

    EXPECT_EQ (hostField (run.output, "size A"), scale.size);
    EXPECT_EQ (hostField (run.output, "frame A"), "asked " + juce::String (scale.size) + ", window " + scale.size);
    EXPECT_EQ (hostField (run.output, "size B"), "1120x700") << "the saved size is not in logical units";

    const auto plainPicture = PictureFiles::load (plain), scaledPicture = PictureFiles::load (scaled);
    ASSERT_TRUE (plainPicture.isValid() && scaledPicture.isValid());
    ASSERT_EQ (juce::String (scaledPicture.getWidth()) + "x" + juce::String (scaledPicture.getHeight()), scale.size);

    // Brought back to the logical size, the scaled picture is the plain one but for the edges of
    // text and lines, which land on other pixels. Most of the window is flat, so the share of
    // pixels that differ is small even for a layout a few pixels off: a shift of 10 pixels makes
    // about 2.5 % differ.
    const auto reduced = scaledPicture.rescaled (plainPicture.getWidth(), plainPicture.getHeight(), juce::Graphics::highResamplingQuality);
    int different = 0;
    for (int y = 0; y < plainPicture.getHeight(); ++y)
        for (int x = 0; x < plainPicture.getWidth(); ++x)
            different += colourNear (reduced.getPixelAt (x, y), plainPicture.getPixelAt (x, y), 24) ? 0 : 1;
    EXPECT_LT (different, plainPicture.getWidth() * plainPicture.getHeight() / 100);
}

INSTANTIATE_TEST_SUITE_P (Factors, HostContentScale,
                          testing::Values (ScaleCase { 2.0f, true, "2240x1400" }, ScaleCase { 2.0f, false, "2240x1400" },
                                           ScaleCase { 1.5f, true, "1680x1050" }, ScaleCase { 1.5f, false, "1680x1050" }),
                          [] (const auto& testInfo)
                          {
                              return (testInfo.param.factor == 2.0f ? std::string ("Double") : std::string ("OneAndAHalf"))
                                   + (testInfo.param.beforeAttaching ? "BeforeAttaching" : "AfterAttaching");
                          });
} // namespace
} // namespace velqor
