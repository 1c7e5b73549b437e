// A project saved and reopened through our host: the real bundle writes its state after a program
// change and an edit, and a fresh instance restores every parameter and the current program.

#include "support/RunHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace velqor
{
namespace
{
// The "params" listing's value texts by parameter name: "  index | name | label | normalised | text".
std::map<juce::String, juce::String> parameterTexts (const juce::String& output)
{
    std::map<juce::String, juce::String> texts;
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        const auto fields = juce::StringArray::fromTokens (line, "|", "");
        if (fields.size() == 5)
            texts[fields[1].trim()] = fields[4].trim();
    }
    return texts;
}

std::unique_ptr<juce::XmlElement> unpackBlock (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

// The plug-in's own block inside the host's file, which keeps it as the VST3 component state.
std::unique_ptr<juce::XmlElement> readStateFile (const juce::File& file)
{
    juce::MemoryBlock hostBlock, componentState;
    file.loadFileAsData (hostBlock);
    const auto host = unpackBlock (hostBlock);
    const auto* component = host != nullptr ? host->getChildByName ("IComponent") : nullptr;
    if (component == nullptr || ! componentState.fromBase64Encoding (component->getAllSubText()))
        return {};
    return unpackBlock (componentState);
}

juce::File workFile (const char* name)
{
    auto file = testWorkDirectory().getChildFile (name);
    file.deleteFile();
    return file;
}
} // namespace

TEST (StateRoundTrip, AFreshInstanceRestoresEveryParameterAndTheProgram)
{
    const auto firstFile = workFile ("StateRoundTrip-first.state");
    const auto secondFile = workFile ("StateRoundTrip-second.state");

    const auto first = runHost ("save-state", { "--program", "31", "--set", "Band 3 Gain=4.5", "--set", "Band 3 Dynamic=on", "--set", "Band 3 Range=-9",
                                                "--set", "Band 3 Detector=Side-chain", "--out", firstFile.getFullPathName() });
    ASSERT_EQ (first.exitCode, 0) << first.output;
    const juce::StringArray load { "--load-state", firstFile.getFullPathName() };
    auto saveAgain = load;
    saveAgain.addArray ({ "--out", secondFile.getFullPathName() });
    const auto second = runHost ("save-state", saveAgain);
    ASSERT_EQ (second.exitCode, 0) << second.output;

    // The fresh instance writes back every attribute and parameter value the first one wrote.
    const auto before = readStateFile (firstFile);
    const auto after = readStateFile (secondFile);
    ASSERT_NE (before, nullptr);
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (before->getStringAttribute ("preset"), "30");
    ASSERT_EQ (after->getNumAttributes(), before->getNumAttributes());
    for (int i = 0; i < before->getNumAttributes(); ++i)
        EXPECT_EQ (after->getStringAttribute (before->getAttributeName (i)), before->getAttributeValue (i)) << before->getAttributeName (i);

    ASSERT_EQ (before->getNumChildElements(), 171);
    ASSERT_EQ (after->getNumChildElements(), 171);
    const auto* comparison = before->getChildByName ("COMPARISON");
    ASSERT_NE (comparison, nullptr);
    EXPECT_TRUE (comparison->isEquivalentTo (after->getChildByName ("COMPARISON"), false));
    for (auto* child : before->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = child->getStringAttribute ("id");
        const auto* restored = after->getChildByAttribute ("id", id);
        ASSERT_NE (restored, nullptr) << id;
        const double expected = child->getDoubleAttribute ("value");
        EXPECT_NEAR (restored->getDoubleAttribute ("value"), expected, 2.0e-6 * std::max (1.0, std::abs (expected))) << id;
    }

    // And the host sees the program and the edited preset in the restored instance.
    const auto programs = runHost ("programs", load);
    EXPECT_EQ (hostField (programs.output, "current program"), "31") << programs.output;
    const auto texts = parameterTexts (runHost ("params", load).output);
    EXPECT_EQ (texts.at ("Program"), "Telephone");
    EXPECT_EQ (texts.at ("Band 1 Shape"), "Low Cut");
    EXPECT_NEAR (texts.at ("Band 1 Frequency").getFloatValue(), 450.0f, 1.0e-3f);
    EXPECT_EQ (texts.at ("Band 3 Gain").getFloatValue(), 4.5f);
    EXPECT_EQ (texts.at ("Band 3 Dynamic"), "On");
    EXPECT_EQ (texts.at ("Band 3 Range").getFloatValue(), -9.0f);
    EXPECT_EQ (texts.at ("Band 3 Detector"), "Side-chain");
    EXPECT_EQ (texts.at ("Band 7 In use"), "Off");

    // Every parameter as the host shows it matches the instance that saved the state.
    const auto original = parameterTexts (runHost ("params", { "--program", "31", "--set", "Band 3 Gain=4.5", "--set", "Band 3 Dynamic=on",
                                                               "--set", "Band 3 Range=-9", "--set", "Band 3 Detector=Side-chain" }).output);
    ASSERT_EQ (original.size(), 171u);
    EXPECT_EQ (texts, original);
}

TEST (StateRoundTrip, AnalyserSettingsAreWrittenIntoTheStateBetweenTheProgramAndTheSettings)
{
    const struct
    {
        const char* mode; // nothing: left as the fresh instance has it
        const char* resolution;
        const char* savedMode;
        const char* frameRate; // nothing: left as the fresh instance has it
        const char* savedRate;
    } cases[] {
        { "off", "3", "0", "60", "0" },
        { "Post", "0", "1", "15", "2" },
        { "pre+post", "1", "2", "30", "1" },
        { nullptr, "2", "2", nullptr, "1" },
    };

    const auto file = workFile ("StateRoundTrip-analyser.state");
    for (const auto& c : cases)
    {
        juce::StringArray args { "--program", "31", "--resolution", c.resolution, "--set", "Band 3 Gain=4.5", "--out", file.getFullPathName() };
        if (c.mode != nullptr)
            args.addArray ({ "--analyser", c.mode });
        if (c.frameRate != nullptr)
            args.addArray ({ "--frame-rate", c.frameRate });
        const auto run = runHost ("save-state", args);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto state = readStateFile (file);
        ASSERT_NE (state, nullptr);
        EXPECT_EQ (state->getStringAttribute ("analyzer"), c.savedMode) << c.resolution;
        EXPECT_EQ (state->getStringAttribute ("resolution"), c.resolution);
        EXPECT_EQ (state->getStringAttribute ("fps"), c.savedRate) << c.resolution;

        // The rewritten state still loads, with the program before it and the setting after it.
        const auto texts = parameterTexts (runHost ("params", { "--load-state", file.getFullPathName() }).output);
        EXPECT_EQ (texts.at ("Program"), "Telephone") << c.resolution;
        EXPECT_EQ (texts.at ("Band 3 Gain").getFloatValue(), 4.5f) << c.resolution;
    }
}
} // namespace velqor
