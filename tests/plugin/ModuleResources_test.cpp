// The fonts and the logo must travel inside the installed module itself.

#include <VelqorBinaryData.h>
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace velqor
{
TEST (ModuleResources, TheModuleCarriesEveryEmbeddedResource)
{
    const auto module = juce::File (VELQOR_BUNDLE_PATH).getChildFile ("Contents/x86_64-linux/Velqor.so");
    juce::MemoryBlock image;
    ASSERT_TRUE (module.loadFileAsData (image)) << module.getFullPathName();

    for (const char* name : { "InterRegular_ttf", "InterMedium_ttf", "InterSemiBold_ttf",
                              "SpaceGroteskMedium_ttf", "SpaceGroteskBold_ttf", "quenwicklogo_svg" })
    {
        SCOPED_TRACE (name);
        int size = 0;
        const auto* data = VelqorBinaryData::getNamedResource (name, size);
        ASSERT_NE (data, nullptr);
        ASSERT_GT (size, 512);

        // A stretch from the middle of the resource is found in the module's bytes.
        const auto* probe = data + size / 2;
        const auto* begin = static_cast<const char*> (image.getData());
        const auto* end = begin + image.getSize();
        EXPECT_NE (std::search (begin, end, probe, probe + 256), end);
    }
}
} // namespace velqor
