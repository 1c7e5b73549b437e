// Saving and restoring an instance: the block's contents, clamping, the six-band format, and
// blocks that must change nothing.

#include "processor/ParameterLayout.h"
#include "processor/SavedState.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <set>
#include <vector>

namespace velqor
{
namespace
{
// The root attributes, in the order a fresh instance writes them.
const char* const kSettingNames[] { "preset", "version", "uiW", "uiH", "analyzer", "resolution", "speed", "range", "fps" };

juce::StringArray attributeNames (const juce::XmlElement& xml)
{
    // Names are collected in document order, so comparing two arrays also compares their order.
    juce::StringArray names;
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        names.add (xml.getAttributeName (i));
    return names;
}

std::map<juce::String, juce::String> childValues (const juce::XmlElement& xml)
{
    // Maps each PARAM id to its value text; if an id appears twice, the later value wins.
    std::map<juce::String, juce::String> values;
    for (auto* child : xml.getChildWithTagNameIterator ("PARAM"))
        values[child->getStringAttribute ("id")] = child->getStringAttribute ("value");
    return values;
}

std::unique_ptr<juce::XmlElement> stateXmlOf (EQProcessor& processor)
{
    // unpack can return null, which the first test checks before it reads the element.
    return unpack (saveState (processor));
}

// A block written by the six-band release: no "version", no structure switches for bands 0..5
// except a stale shape and a band marked unused, and nothing for bands 6..11.
juce::MemoryBlock legacyBlock (const juce::String& versionAttribute)
{
    // A root element as the six-band release wrote it, with a preset of 4 and a width of 1000 that
    // the test expects to see restored.
    juce::XmlElement root ("VELQOR");
    root.setAttribute ("preset", 4);
    if (versionAttribute.isNotEmpty())
        root.setAttribute ("version", versionAttribute);
    root.setAttribute ("uiW", 1000);

    const auto addParam = [&root] (const juce::String& id, double value) {
        auto* child = root.createNewChildElement ("PARAM");
        child->setAttribute ("id", id);
        child->setAttribute ("value", value);
    };
    // For each band b: frequency 50·(b+1), gain b − 2.5 and Q 0.5 + b, so band 2 gets 150 Hz, −0.5
    // dB and a Q of 2.5, and band 2 is switched off.
    for (int b = 0; b < 6; ++b)
    {
        addParam (bandParameterId (b, BandParam::freq), 50.0 * (b + 1));
        addParam (bandParameterId (b, BandParam::gain), b - 2.5);
        addParam (bandParameterId (b, BandParam::q), 0.5 + b);
        addParam (bandParameterId (b, BandParam::on), b == 2 ? 0.0 : 1.0);
    }
    // The stale shape on band 3 and the unused mark on band 1 must both be overruled by the fixed
    // six-band layout.
    addParam ("b3type", 6);
    addParam ("b1used", 0);
    addParam ("output", -4.5);
    return pack (root);
}

// A block from `processor` with one child's "value" replaced.
juce::MemoryBlock withParamValue (EQProcessor& processor, const juce::String& id, const juce::String& valueText)
{
    auto xml = stateXmlOf (processor);
    // The value is set as text, so tests can feed any string, readable or not.
    xml->getChildByAttribute ("id", id)->setAttribute ("value", valueText);
    return pack (*xml);
}
} // namespace

TEST (SavedState, NewInstanceWritesItsSettingsThenEveryParameterThenTheComparison)
{
    EQProcessor processor;
    const auto xml = stateXmlOf (processor);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VELQOR");

    EXPECT_EQ (attributeNames (*xml), juce::StringArray (kSettingNames, 9));
    // Expected in kSettingNames order: preset −1 (Flat), version 2, a window of 1120 by 700, and
    // the display choices after that.
    const int expectedValues[] { -1, 2, 1120, 700, 2, 2, 1, 2, 1 };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (xml->getStringAttribute (kSettingNames[i]), juce::String (expectedValues[i])) << kSettingNames[i];

    // A is live and B is the same as A: every parameter but bypass at its default.
    const auto values = childValues (*xml);
    // There are 170 PARAM children, one per parameter, followed by the COMPARISON element as the
    // last child.
    ASSERT_EQ (xml->getNumChildElements(), 171);
    const auto* comparison = xml->getChildElement (170);
    ASSERT_EQ (comparison->getTagName(), "COMPARISON");
    EXPECT_EQ (comparison->getStringAttribute ("live"), "0");
    EXPECT_EQ (comparison->getStringAttribute ("preset"), "-1");
    // The comparison holds live and preset plus one attribute for every parameter except bypass,
    // which makes 169.
    EXPECT_EQ (comparison->getNumAttributes(), 2 + 169);
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (ranged, nullptr);
        // getDefaultValue is normalised, so it is converted back to real units to compare it with
        // the stored text.
        const auto defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());
        ASSERT_EQ (values.count (ranged->paramID), 1u) << ranged->paramID;
        EXPECT_FLOAT_EQ (values.at (ranged->paramID).getFloatValue(), defaultValue) << ranged->paramID;
        // Bypass is stored for the live setting only and never in the comparison.
        EXPECT_EQ (comparison->hasAttribute (ranged->paramID), ranged->paramID != "bypass") << ranged->paramID;
        if (ranged->paramID != "bypass")
        {
            EXPECT_FLOAT_EQ (static_cast<float> (comparison->getDoubleAttribute (ranged->paramID)), defaultValue) << ranged->paramID;
        }
    }
    for (int i = 0; i < 170; ++i)
        EXPECT_EQ (xml->getChildElement (i)->getTagName(), "PARAM");
}

TEST (SavedState, SaveLoadSaveKeepsEveryAttributeAndValue)
{
    EQProcessor original;
    // Moving away from the defaults makes sure a value dropped during the round trip cannot pass
    // by matching a default.
    moveAwayFromDefaults (original);
    const auto first = stateXmlOf (original);

    EQProcessor restored;
    loadState (restored, pack (*first));
    const auto second = stateXmlOf (restored);

    EXPECT_EQ (attributeNames (*second), attributeNames (*first));
    for (const auto& name : attributeNames (*first))
        EXPECT_EQ (second->getStringAttribute (name), first->getStringAttribute (name)) << name;
    EXPECT_EQ (childValues (*second), childValues (*first));

    ObservableState expected (original);
    // Solo is not restored, because loading a state ends it.
    expected.solo = -1;
    EXPECT_TRUE (ObservableState (restored) == expected);
}

TEST (SavedState, SettingsAreLimitedToTheirRangesOnLoad)
{
    // Each case names the attribute, the text written into it, a pointer to the EditorSettings
    // member it lands in, and the value expected after the load.
    struct Case { const char* attribute; const char* text; std::atomic<int> EditorSettings::*field; int expected; };
    // Ranges shown here: width 860 to 2400, height 540 to 1600, range 0 to 4, and fps 0 to 2;
    // 1500.7 truncates to 1500, and unreadable text keeps the value already set.
    const Case cases[] {
        { "uiW", "100", &EditorSettings::uiWidth, 860 },           { "uiW", "5000", &EditorSettings::uiWidth, 2400 },
        { "uiH", "100", &EditorSettings::uiHeight, 540 },          { "uiH", "5000", &EditorSettings::uiHeight, 1600 },
        { "range", "9", &EditorSettings::displayRange, 4 },        { "range", "-1", &EditorSettings::displayRange, 0 },
        { "analyzer", "3", &EditorSettings::analyzerMode, 2 },     { "resolution", "-2", &EditorSettings::analyzerResolution, 0 },
        { "speed", "7", &EditorSettings::analyzerSpeed, 2 },       { "uiW", "1500.7", &EditorSettings::uiWidth, 1500 },
        { "uiW", "99999999999999", &EditorSettings::uiWidth, 2400 }, { "uiW", "wide", &EditorSettings::uiWidth, 1333 },
        { "fps", "7", &EditorSettings::analyzerRate, 2 },          { "fps", "-3", &EditorSettings::analyzerRate, 0 },
        { "fps", "2", &EditorSettings::analyzerRate, 2 },          { "fps", "fast", &EditorSettings::analyzerRate, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.attribute) + "=" + c.text);
        EQProcessor processor;
        // These values are set before saving, so an unreadable width or rate is seen to keep them,
        // 1333 and 0.
        processor.editorSettings().uiWidth = 1333;
        processor.editorSettings().analyzerRate = 0;
        auto xml = stateXmlOf (processor);
        xml->setAttribute (c.attribute, c.text);
        loadState (processor, pack (*xml));
        EXPECT_EQ ((processor.editorSettings().*c.field).load(), c.expected);
    }

    // 99 is clamped to the last preset, 35; a negative, unreadable or missing preset gives −1,
    // which is Flat, not the 20 that was applied before.
    const std::pair<const char*, int> presets[] { { "99", 35 }, { "-7", -1 }, { "12", 12 }, { "twelve", -1 }, { nullptr, -1 } };
    for (const auto& [text, expected] : presets)
    {
        EQProcessor processor;
        processor.applyPreset (20);
        auto xml = stateXmlOf (processor);
        if (text != nullptr)
            xml->setAttribute ("preset", text);
        else
            xml->removeAttribute ("preset");
        loadState (processor, pack (*xml));
        EXPECT_EQ (processor.getCurrentPresetIndex(), expected) << (text != nullptr ? text : "missing");
        // The reported program is always the preset index plus one, so Flat reads as program 0.
        EXPECT_EQ (processor.getCurrentProgram(), expected + 1);
    }
}

// Blocks from releases without a choice of display rate load at 30 frames a second, whatever the
// instance drew at; the other settings a block lacks keep their values.
TEST (SavedState, ABlockWithoutADisplayRateLoadsAtThirtyFrames)
{
    EQProcessor processor;
    // Both values are saved and then removed from the block: the missing rate becomes 1, while the
    // missing speed keeps its 2.
    processor.editorSettings().analyzerRate = 0;
    processor.editorSettings().analyzerSpeed = 2;
    auto xml = stateXmlOf (processor);
    xml->removeAttribute ("fps");
    xml->removeAttribute ("speed");
    loadState (processor, pack (*xml));
    EXPECT_EQ (processor.editorSettings().analyzerRate.load(), 1);
    EXPECT_EQ (processor.editorSettings().analyzerSpeed.load(), 2);
    // The default used for the missing rate is also what the next save writes.
    EXPECT_EQ (stateXmlOf (processor)->getStringAttribute ("fps"), "1");
}

TEST (SavedState, SixBandBlocksGetTheirFixedShapes)
{
    // A missing version, "1" and "0" are all read as the six-band format.
    for (const juce::String version : { "", "1", "0" })
    {
        SCOPED_TRACE ("version \"" + version.toStdString() + "\"");
        EQProcessor processor;
        // The instance is moved away from its defaults first, so it can be seen that bands 6 and
        // up keep their own values.
        moveAwayFromDefaults (processor);
        const auto before = processor.getBandSettings();
        loadState (processor, legacyBlock (version));

        const auto bands = processor.getBandSettings();
        // The shapes are fixed by band position and do not depend on any stored type or used
        // value.
        const FilterShape shapes[] { FilterShape::LowCut, FilterShape::LowShelf, FilterShape::Bell,
                                     FilterShape::Bell,   FilterShape::HighShelf, FilterShape::HighCut };
        for (size_t b = 0; b < 6; ++b)
        {
            SCOPED_TRACE ("band " + std::to_string (b));
            EXPECT_TRUE (bands[b].used);
            EXPECT_EQ (bands[b].type, shapes[b]);
            // Every band gets a 12 dB-per-octave slope and stereo placement, whatever the instance
            // had before.
            EXPECT_EQ (bands[b].slopeDbPerOct, 12);
            EXPECT_EQ (bands[b].place, StereoPlacement::Stereo);
            // Each field is checked with its own tolerance, loosest for frequency, matching the
            // precision the float parameters keep.
            EXPECT_NEAR (bands[b].freq, 50.0 * static_cast<double> (b + 1), 1.0e-3);
            EXPECT_NEAR (bands[b].gain, static_cast<double> (b) - 2.5, 1.0e-6);
            EXPECT_NEAR (bands[b].q, 0.5 + static_cast<double> (b), 1.0e-5);
            EXPECT_EQ (bands[b].on, b != 2);
        }
        for (size_t b = 6; b < bands.size(); ++b)
        {
            EXPECT_EQ (bands[b].used, before[b].used) << "band " << b;
            EXPECT_EQ (bands[b].gain, before[b].gain) << "band " << b;
            EXPECT_EQ (bands[b].place, before[b].place) << "band " << b;
        }
        EXPECT_FLOAT_EQ (parameterValue (processor, "output"), -4.5f);
        EXPECT_EQ (processor.getCurrentPresetIndex(), 4);
        EXPECT_EQ (processor.editorSettings().uiWidth.load(), 1000);
    }
}

TEST (SavedState, PresentVersionBlocksAreTakenAsStored)
{
    // A fresh block carries the current version, so its structure values are read as stored.
    EQProcessor processor;
    auto xml = stateXmlOf (processor);
    xml->getChildByAttribute ("id", "b0used")->setAttribute ("value", "1");
    // A type of 6 reads back as BandPass, and no fixed six-band shape replaces it.
    xml->getChildByAttribute ("id", "b0type")->setAttribute ("value", "6");
    loadState (processor, pack (*xml));

    const auto bands = processor.getBandSettings();
    EXPECT_TRUE (bands[0].used);
    EXPECT_EQ (bands[0].type, FilterShape::BandPass);
    // The other bands keep the unused state of a fresh instance.
    for (size_t b = 1; b < bands.size(); ++b)
        EXPECT_FALSE (bands[b].used) << "band " << b;
}

// Parameters a block leaves out keep their values, and the next save must still carry them.
TEST (SavedState, ParametersALoadLeavesOutKeepTheirValuesThroughTheNextSave)
{
    EQProcessor processor;
    moveAwayFromDefaults (processor);
    // The legacy block has no entries for bands 6 to 11, so those bands keep the values
    // moveAwayFromDefaults gave them.
    loadState (processor, legacyBlock (""));
    const auto xml = stateXmlOf (processor);
    // Every PARAM child in the next save has a value, including the ones the load never touched.
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        EXPECT_TRUE (child->hasAttribute ("value")) << child->getStringAttribute ("id");

    EQProcessor restored;
    loadState (restored, pack (*xml));
    // These values come from moveAwayFromDefaults and reach the second instance only through the
    // saved block.
    EXPECT_FLOAT_EQ (parameterValue (restored, "b8gain"), 7.5f);
    EXPECT_FLOAT_EQ (parameterValue (restored, "b9place"), 3.0f);
    EXPECT_EQ (differingValues (parameterValues (restored), parameterValues (processor)), "");
}

TEST (SavedState, UnknownChildrenAndAttributesAreKeptButChangeNoParameter)
{
    EQProcessor processor;
    auto xml = stateXmlOf (processor);
    xml->setAttribute ("colour", "teal");
    // The ids cover band 12, a made-up name and an empty id; none of them may reach a parameter.
    for (const auto& id : { "b12freq", "nonsense", "" })
    {
        auto* child = xml->createNewChildElement ("PARAM");
        child->setAttribute ("id", id);
        child->setAttribute ("value", "5");
    }
    xml->getChildByAttribute ("id", "b4gain")->setAttribute ("value", "-6");
    const auto before = parameterValues (processor);

    loadState (processor, pack (*xml));

    // Only b4gain may change; every other parameter must read as it did before the load.
    auto expected = before;
    expected["b4gain"] = -6.0f;
    EXPECT_EQ (differingValues (parameterValues (processor), expected), "");

    // After a preset and a fresh save, the unknown attribute and the unknown child are still
    // written, next to the new preset number.
    processor.applyPreset (9);
    const auto saved = stateXmlOf (processor);
    EXPECT_EQ (saved->getStringAttribute ("colour"), "teal");
    EXPECT_EQ (saved->getStringAttribute ("preset"), "9");
    EXPECT_NE (saved->getChildByAttribute ("id", "nonsense"), nullptr);
    for (const auto* name : kSettingNames)
        EXPECT_TRUE (saved->hasAttribute (name)) << name;
}

TEST (SavedState, LoadingEndsTheSoloAndTellsTheHostEveryStoredValue)
{
    EQProcessor processor;
    // The block comes from this same instance, so every stored value already equals the current
    // one.
    const auto block = saveState (processor);
    processor.setSoloBand (5);

    struct Counter : juce::AudioProcessorListener
    {
        std::set<int> changed;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.insert (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } counter;
    processor.addListener (&counter);
    loadState (processor, block);
    processor.removeListener (&counter);

    EXPECT_EQ (processor.getSoloBand(), -1);
    // Every parameter is reported as changed, even though none of the values actually differs.
    EXPECT_EQ (counter.changed.size(), processor.getParameters().size());
}

TEST (SavedState, UnreadableParameterValuesAreSkipped)
{
    // The texts cover empty strings, non-finite values, trailing junk, hex, incomplete exponents
    // and magnitudes beyond the range of a float, such as −1e39.
    const char* const unreadable[] { "abc", "", "nan", "NaN", "inf", "-inf", "1e999", "-1e39", "12abc", "0x10", "1e", ".", "1e00001" };
    for (const auto* text : unreadable)
    {
        SCOPED_TRACE (std::string ("value \"") + text + "\"");
        EQProcessor processor;
        moveAwayFromDefaults (processor);
        const auto before = parameterValues (processor);

        auto xml = stateXmlOf (processor);
        xml->getChildByAttribute ("id", "b2freq")->setAttribute ("value", text);
        // The dynamic threshold is read through the same path as the other band values, so it must
        // skip the same texts.
        xml->getChildByAttribute ("id", "b5thresh")->setAttribute ("value", text); // a band's dynamic part the same way
        // A readable value in the same block shows that one bad entry does not stop the rest of
        // the block from loading.
        xml->getChildByAttribute ("id", "b3gain")->setAttribute ("value", "-9");
        loadState (processor, pack (*xml));

        auto expected = before;
        expected["b3gain"] = -9.0f;
        EXPECT_EQ (differingValues (parameterValues (processor), expected), "");
    }

    // A value that is not text at all: a binary attribute.
    EQProcessor processor;
    const auto before = parameterValues (processor);
    auto xml = stateXmlOf (processor);
    auto* child = xml->getChildByAttribute ("id", "b2freq");
    child->removeAttribute ("value");
    // With the plain value attribute removed, the binary form is not a number, and the parameter
    // keeps its value.
    child->setAttribute ("base64:value", "AAAA");
    loadState (processor, pack (*xml));
    EXPECT_EQ (differingValues (parameterValues (processor), before), "");
}

TEST (SavedState, NumbersAreReadInEveryFormTheFrameworkWrites)
{
    // Surrounding spaces, a trailing point, a leading plus sign and every form of exponent all
    // read as 2500.
    for (const auto* text : { "2500", " 2500 ", "2500.0", "2500.", "+2500", "2.5e3", "2.5E+3", "25000e-1", "0.25e4" })
    {
        EQProcessor processor;
        loadState (processor, withParamValue (processor, "b2freq", text));
        EXPECT_FLOAT_EQ (parameterValue (processor, "b2freq"), 2500.0f) << text;
    }

    // Out of range is limited by the parameter itself.
    EQProcessor processor;
    loadState (processor, withParamValue (processor, "b2freq", "1e30"));
    // 1e30 can be read as a float, so the parameter clamps it to its top frequency of 20000,
    // unlike −1e39, which is skipped.
    EXPECT_FLOAT_EQ (parameterValue (processor, "b2freq"), 20000.0f);
    loadState (processor, withParamValue (processor, "b7attack", "-1e30"));
    // Attack clamps from below to 0.5.
    EXPECT_FLOAT_EQ (parameterValue (processor, "b7attack"), 0.5f);
}

TEST (SavedState, NumericVarsAreReadAndOthersRefused)
{
    // Integers and booleans convert to doubles, with true giving 1; NaN, infinity, a void var and
    // an array are all refused.
    EXPECT_EQ (readFiniteNumber (juce::var (3)), 3.0);
    EXPECT_EQ (readFiniteNumber (juce::var (true)), 1.0);
    EXPECT_EQ (readFiniteNumber (juce::var (-2.5)), -2.5);
    EXPECT_EQ (readFiniteNumber (juce::var (std::numeric_limits<double>::quiet_NaN())), std::nullopt);
    EXPECT_EQ (readFiniteNumber (juce::var (std::numeric_limits<double>::infinity())), std::nullopt);
    EXPECT_EQ (readFiniteNumber (juce::var()), std::nullopt);
    EXPECT_EQ (readFiniteNumber (juce::var (juce::Array<juce::var> { 1, 2 })), std::nullopt);
    // 1e39 is a finite double but lies beyond the range of a float, so it is refused as a
    // parameter value.
    EXPECT_EQ (readParameterValue (juce::var (1.0e39)), std::nullopt);
}

namespace
{
juce::MemoryBlock rawBlock (const std::string& text, int declaredLength)
{
    // The block is a header word and a declared length, each written by writeInt, followed by the
    // raw text with no terminator unless the caller adds one.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (declaredLength);
    out.write (text.data(), text.size());
    return out.getMemoryBlock();
}

juce::MemoryBlock rawBlock (const std::string& text)
{
    // The declared length equals the text size, so the header matches the body exactly.
    return rawBlock (text, static_cast<int> (text.size()));
}

std::string repeat (const std::string& piece, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += piece;
    return result;
}
} // namespace

TEST (SavedState, HostileBlocksChangeNothing)
{
    // Each would change the preset, the width and a gain if it were read.
    const std::string element = "<VELQOR preset=\"3\" uiW=\"2000\"><PARAM id=\"b0gain\" value=\"5\"/></VELQOR>";
    // The valid block counts its closing null byte in its length, and the malformed blocks below
    // are made from it.
    const auto valid = rawBlock (element + '\0');

    // A fixed seed makes the noise the same on every run.
    juce::Random random (7);
    juce::MemoryBlock noise (4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = static_cast<char> (random.nextInt (256));

    // Each entry is named for the way it is malformed; the truncated one with a length cuts 12
    // characters, which removes the closing tag, and still declares a matching length.
    const std::pair<const char*, juce::MemoryBlock> blocks[] {
        { "empty", {} },
        { "header only", rawBlock ("", 0) },
        { "negative length", rawBlock (element, -5) },
        { "XML without the header", juce::MemoryBlock (element.data(), element.size()) },
        { "another magic number", [&] { auto b = valid; b[0] = 'X'; return b; }() },
        { "another root tag", pack ("<OTHER preset=\"3\" uiW=\"2000\"><PARAM id=\"b0gain\" value=\"5\"/></OTHER>") },
        { "truncated", juce::MemoryBlock (valid.getData(), valid.getSize() / 2) },
        { "truncated with its length", rawBlock (element.substr (0, element.size() - 12)) },
        { "noise", noise },
        { "deep nesting", rawBlock ("<VELQOR preset=\"3\" uiW=\"2000\">" + repeat ("<a>", 300000)) },
        { "deep self-closing nesting", rawBlock ("<VELQOR preset=\"3\" uiW=\"2000\">" + repeat ("<a x=\"/>\">", 100000)) },
        { "recursive entity", rawBlock ("<!DOCTYPE VELQOR [<!ENTITY a \"&a;&a;\">]><VELQOR preset=\"3\" uiW=\"2000\">&a;</VELQOR>") },
        { "markup in an entity", rawBlock ("<VELQOR preset=\"3\" uiW=\"2000\">&<PARAM id=\"b0gain\" value=\"5\"/>;</VELQOR>") },
        { "CDATA", rawBlock ("<VELQOR preset=\"3\" uiW=\"2000\"><![CDATA[x]]></VELQOR>") },
        { "invalid UTF-8", rawBlock ("<VELQOR preset=\"3\" uiW=\"2000\"><PARAM id=\"b0gain\" value=\"5\"/></VELQOR>\xf0") },
        { "a property named twice", rawBlock ("<VELQOR preset=\"3\" uiW=\"2000\"><PARAM id=\"b0gain\" value=\"5\" value=\"6\"/></VELQOR>") },
        { "stray continuation byte", rawBlock ("<VELQOR preset=\"3\" uiW=\"2000\" x=\"\xbc\"/>") },
    };

    for (const auto& [name, block] : blocks)
    {
        SCOPED_TRACE (name);
        EQProcessor processor;
        // Moving the instance away from its defaults makes a partial load visible even if the load
        // only resets values.
        moveAwayFromDefaults (processor);
        const ObservableState before (processor);
        loadState (processor, block);
        EXPECT_TRUE (ObservableState (processor) == before);
    }

    EQProcessor processor;
    const ObservableState before (processor);
    // A null pointer and sizes of zero or less are refused before any data is read.
    processor.setStateInformation (nullptr, 100);
    processor.setStateInformation (valid.getData(), 0);
    processor.setStateInformation (valid.getData(), -1);
    EXPECT_TRUE (ObservableState (processor) == before);
}

TEST (SavedState, ALengthFieldBeyondTheBlockReadsOnlyTheBlock)
{
    const std::string element = "<VELQOR preset=\"3\" uiW=\"2000\"><PARAM id=\"b0gain\" value=\"5\"/></VELQOR>";
    EQProcessor processor;
    // The declared length is the largest int, far beyond the bytes present; the element still
    // loads completely from the bytes the block actually holds.
    loadState (processor, rawBlock (element, 0x7fffffff));
    EXPECT_EQ (processor.getCurrentPresetIndex(), 3);
    EXPECT_EQ (processor.editorSettings().uiWidth.load(), 2000);
    EXPECT_FLOAT_EQ (parameterValue (processor, "b0gain"), 5.0f);
}
} // namespace velqor
