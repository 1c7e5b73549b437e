// Deterministic random blocks for setStateInformation, grown from real saved blocks (present and
// six-band ones) by byte-level and XML-level mutations. Whatever a block holds, loading it must
// not crash, and afterwards every parameter and setting must be in range and the instance's own
// next save must restore it faithfully.

#include "processor/ParameterLayout.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace velqor
{
namespace
{
// Number of mutated blocks fed to one processor per run; the test's last check wants more than a
// tenth of them, that is over 400 of 4000, to be accepted.
constexpr int kInputs = 4000;

// Saves the processor's current state, then sets or removes its version attribute and strips every
// child whose id names band 6 or above, or any band's switch; for example "b7gain" and "b2type"
// are removed, while "b2gain" and "output" stay.
juce::MemoryBlock withoutVersion (EQProcessor& processor, const juce::String& version)
{
    auto xml = unpack (saveState (processor));
    if (version.isEmpty())
        xml->removeAttribute ("version");
    else
        xml->setAttribute ("version", version);

    // The six-band release knew neither the structure switches nor bands 6..11.
    for (int i = xml->getNumChildElements(); --i >= 0;)
    {
        const auto id = xml->getChildElement (i)->getStringAttribute ("id");
        // Ids not starting with "b" give -1; otherwise the digits after the "b" are read, so
        // "b11freq" gives 11.
        const int band = id.startsWith ("b") ? id.substring (1).getIntValue() : -1;
        const bool isSwitch = id.endsWith ("used") || id.endsWith ("type") || id.endsWith ("slope") || id.endsWith ("place");
        if (band >= 6 || (band >= 0 && isSwitch))
            xml->removeChildElement (xml->getChildElement (i), true);
    }
    return pack (*xml);
}

// Eight seeds: the defaults, four presets, a state moved away from the defaults, and that state
// again without a version attribute and with version "1".
std::vector<juce::MemoryBlock> seedBlocks()
{
    std::vector<juce::MemoryBlock> seeds;
    EQProcessor processor;
    seeds.push_back (saveState (processor));
    // The presets are applied one after another to the same processor, so each save holds the
    // state after that preset was applied on top of the previous ones.
    for (const int preset : { 0, 13, 31, 35 })
    {
        processor.applyPreset (preset);
        seeds.push_back (saveState (processor));
    }
    moveAwayFromDefaults (processor);
    seeds.push_back (saveState (processor));
    seeds.push_back (withoutVersion (processor, {}));
    seeds.push_back (withoutVersion (processor, "1"));
    return seeds;
}

// Each block starts as a copy of a random seed and takes one to three stacked mutations, so later
// mutations can act on bytes an earlier one already broke; the fixed seed of the generator makes
// every run produce the same blocks.
class Mutator
{
public:
    explicit Mutator (std::vector<juce::MemoryBlock> seedsToUse) : seeds (std::move (seedsToUse)) {}

    juce::MemoryBlock next()
    {
        auto block = seeds[static_cast<size_t> (random.nextInt (static_cast<int> (seeds.size())))];
        const int rounds = 1 + random.nextInt (3);
        for (int i = 0; i < rounds; ++i)
            mutate (block);
        return block;
    }

private:
    void mutate (juce::MemoryBlock& block)
    {
        // Eight outcomes with equal weight: one for each of cases 0 to 6, and the default for 7.
        switch (random.nextInt (8))
        {
            case 0: flipBits (block); break;
            case 1: insertBytes (block); break;
            case 2: deleteBytes (block); break;
            // Truncates the block to a random length from 0 up to its full size; 0 empties it.
            case 3: block.setSize (static_cast<size_t> (random.nextInt (static_cast<int> (block.getSize()) + 1))); break;
            case 4: setLengthField (block); break;
            case 5: splice (block); break;
            case 6: nest (block); break;
            default: mutateXml (block); break;
        }
    }

    // An offset from 0 to the size inclusive, so an insertion can also land after the last byte.
    int position (const juce::MemoryBlock& block) { return random.nextInt (static_cast<int> (block.getSize()) + 1); }

    void flipBits (juce::MemoryBlock& block)
    {
        if (block.isEmpty())
            return;
        // Flips one to eight single bits. The same byte can be picked twice, which may undo an
        // earlier flip.
        for (int n = 1 + random.nextInt (8); --n >= 0;)
            block[static_cast<size_t> (random.nextInt (static_cast<int> (block.getSize())))] ^= static_cast<char> (1 << random.nextInt (8));
    }

    void insertBytes (juce::MemoryBlock& block)
    {
        static const char* const tokens[] { "<", ">", "\"", "'", "&", "/>", "</", "<a>", "<!--", "-->", "<?", "?>", "&#",
                                            "&lt;", "&a;", "<!DOCTYPE x [<!ENTITY a \"&a;\">]>", "<![CDATA[", "\xf0", "\xbc",
                                            "\xc0\xbc", " 1e999", "nan", "=\"", "\0" };
        juce::String insertion;
        if (random.nextBool())
            insertion = tokens[random.nextInt (static_cast<int> (std::size (tokens)))];
        else
            for (int n = 1 + random.nextInt (16); --n >= 0;)
                insertion += juce::String::charToString (static_cast<juce::juce_wchar> (1 + random.nextInt (127)));
        block.insert (insertion.toRawUTF8(), insertion.getNumBytesAsUTF8(), static_cast<size_t> (position (block)));
    }

    void deleteBytes (juce::MemoryBlock& block)
    {
        const int start = position (block);
        // At most 64 bytes and never more than remain after start, so the removal stays inside the
        // block; for size 10 and start 7, count is 0 to 3.
        const int count = random.nextInt (std::min (64, static_cast<int> (block.getSize()) - start) + 1);
        block.removeSection (static_cast<size_t> (start), static_cast<size_t> (count));
    }

    // Overwrites bytes 4 to 7 with a 32-bit value in little-endian order; blocks under 8 bytes are
    // left alone. The candidates mix extremes with values near the size: for a 100-byte block they
    // include 91, 92 and 100.
    void setLengthField (juce::MemoryBlock& block)
    {
        if (block.getSize() < 8)
            return;
        const int size = static_cast<int> (block.getSize());
        const int lengths[] { 0, -1, 1, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), size - 9, size - 8,
                              size, random.nextInt (size + 1), random.nextInt() };
        // swapIfBigEndian gives the same little-endian byte order whatever the host.
        const auto length = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (lengths[random.nextInt (std::size (lengths))]));
        block.copyFrom (&length, 4, sizeof (length));
    }

    // Keeps a random-length prefix of the block and appends the tail of a random seed from a
    // random offset. Seeds are never mutated, so the appended bytes come from an unchanged saved
    // block.
    void splice (juce::MemoryBlock& block)
    {
        const auto& other = seeds[static_cast<size_t> (random.nextInt (static_cast<int> (seeds.size())))];
        block.setSize (static_cast<size_t> (position (block)));
        const int from = random.nextInt (static_cast<int> (other.getSize()));
        block.append (static_cast<const char*> (other.getData()) + from, other.getSize() - static_cast<size_t> (from));
    }

    // Deep or wide structures, opened and sometimes closed, somewhere in the text.
    void nest (juce::MemoryBlock& block)
    {
        static const char* const openers[] { "<a>", "<a x=\"/>\">", "<PARAM id=\"b0gain\">", "<a/>", "&<a>;" };
        const juce::String opener = openers[random.nextInt (static_cast<int> (std::size (openers)))];
        // Half the time a few repetitions, up to 39; otherwise up to 19999, for deep or wide
        // structures.
        const int count = random.nextBool() ? random.nextInt (40) : random.nextInt (20000);
        juce::String text;
        // 24 bytes per repetition covers the longest opener, 19 bytes, plus a 4-byte closer.
        text.preallocateBytes (static_cast<size_t> (count) * 24);
        for (int i = 0; i < count; ++i)
            text += opener;
        if (random.nextBool())
            for (int i = 0; i < count; ++i)
                text += "</a>";
        block.insert (text.toRawUTF8(), text.getNumBytesAsUTF8(), static_cast<size_t> (position (block)));
    }

    // A block that does not unpack is left unchanged; otherwise one to six edits are made and the
    // tree is packed again, so the result parses but holds odd content.
    void mutateXml (juce::MemoryBlock& block)
    {
        auto xml = unpack (block);
        if (xml == nullptr)
            return;

        static const char* const values[] { "abc", "", "nan", "-inf", "1e999", "1e38", "-7", "99999999999", "0.5", " 12 ",
                                            "2.5e3", "+3", "1e", "0x1F", "&amp;", "\t-0.0\n", "35", "36", "-1" };
        // Half the time a value from the table; otherwise a random number from -0.5 to 0.5 scaled
        // by a power of ten from 1 to 10^11, e.g. 0.3 × 10^5 gives 30000.
        const auto randomValue = [this] {
            return random.nextBool() ? juce::String (values[random.nextInt (static_cast<int> (std::size (values)))])
                                     : juce::String ((random.nextDouble() - 0.5) * std::pow (10.0, random.nextInt (12)));
        };
        // Text between tags is dropped: nothing reads it, and the framework's single-line writer
        // fails on text followed by an element that has children.
        xml->deleteAllTextElements();
        const auto randomElement = [&]() -> juce::XmlElement* {
            const int children = xml->getNumChildElements();
            // Picks the root a quarter of the time, or always when it has no children.
            return children == 0 || random.nextInt (4) == 0 ? xml.get() : xml->getChildElement (random.nextInt (children));
        };

        for (int edits = 1 + random.nextInt (6); --edits >= 0;)
        {
            auto* element = randomElement();
            switch (random.nextInt (9))
            {
                case 0:
                case 1:
                {
                    const int count = element->getNumAttributes();
                    const auto name = count > 0 && random.nextBool() ? element->getAttributeName (random.nextInt (count))
                                                                     : juce::String (random.nextBool() ? "value" : "version");
                    element->setAttribute (name, randomValue());
                    break;
                }
                case 2:
                    if (element->getNumAttributes() > 0)
                        element->removeAttribute (element->getAttributeName (random.nextInt (element->getNumAttributes())));
                    break;
                case 3:
                    // The root is never removed, since the other edits need it.
                    if (element != xml.get())
                        xml->removeChildElement (element, true);
                    break;
                case 4:
                    // Appends a copy of the chosen child, which repeats its id, or an empty PARAM
                    // without an id when the root was chosen.
                    xml->addChildElement (element == xml.get() ? new juce::XmlElement ("PARAM") : new juce::XmlElement (*element));
                    break;
                case 5:
                {
                    auto* child = xml->createNewChildElement (random.nextBool() ? "PARAM" : "OTHER");
                    // Band numbers -1 through 12 and eight BandParam values build the id;
                    // otherwise the id is "output".
                    child->setAttribute ("id", random.nextBool() ? bandParameterId (random.nextInt (14) - 1, static_cast<BandParam> (random.nextInt (8)))
                                                                 : juce::String ("output"));
                    child->setAttribute ("value", randomValue());
                    break;
                }
                case 6:
                    element->setTagName (random.nextBool() ? "OTHER" : "VELQOR");
                    break;
                case 7:
                    if (element != xml.get())
                        element->createNewChildElement ("PARAM")->setAttribute ("id", "b1gain");
                    break;
                default:
                    element->setAttribute ("base64:value", "AAAA");
                    break;
            }
        }
        block = pack (*xml);
    }

    std::vector<juce::MemoryBlock> seeds;
    juce::Random random { 20240611 };
};

// Everything a load may change is finite and within its range.
void expectInRange (const EQProcessor& processor)
{
    // Every parameter's normalised value must be finite and between 0 and 1; a failed ASSERT here
    // leaves only this helper.
    for (auto* parameter : processor.getParameters())
    {
        const float value = parameter->getValue();
        ASSERT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f) << parameter->getName (64) << " = " << value;
    }
    // The preset index must be from -1 to 35.
    ASSERT_GE (processor.getCurrentPresetIndex(), -1);
    ASSERT_LE (processor.getCurrentPresetIndex(), 35);
    ASSERT_TRUE (processor.editorSettings().uiWidth >= 860 && processor.editorSettings().uiWidth <= 2400) << processor.editorSettings().uiWidth;
    ASSERT_TRUE (processor.editorSettings().uiHeight >= 540 && processor.editorSettings().uiHeight <= 1600) << processor.editorSettings().uiHeight;
    ASSERT_TRUE (processor.editorSettings().analyzerMode >= 0 && processor.editorSettings().analyzerMode <= 2);
    ASSERT_TRUE (processor.editorSettings().analyzerResolution >= 0 && processor.editorSettings().analyzerResolution <= 3);
    ASSERT_TRUE (processor.editorSettings().analyzerSpeed >= 0 && processor.editorSettings().analyzerSpeed <= 2);
    ASSERT_TRUE (processor.editorSettings().displayRange >= 0 && processor.editorSettings().displayRange <= 4);
}
} // namespace

TEST (StateFuzz, RandomBlocksLeaveEveryValueInRangeAndTheNextSaveFaithful)
{
    Mutator mutator (seedBlocks());
    EQProcessor target, mirror;
    int accepted = 0;

    for (int input = 0; input < kInputs; ++input)
    {
        SCOPED_TRACE ("input " + std::to_string (input));
        const auto block = mutator.next();
        // Solo band 3 marks each load: an accepted block clears it to -1, so a solo still set
        // means the block was rejected.
        target.setSoloBand (3);
        // Snapshot taken before the load, so a rejected block can be checked to have changed
        // nothing.
        const ObservableState before (target);
        loadState (target, block);

        // A block is either read (which ends the solo) or changes nothing at all.
        if (target.getSoloBand() == -1)
            ++accepted;
        else
            ASSERT_TRUE (ObservableState (target) == before);

        expectInRange (target);
        // An ASSERT that fails inside expectInRange returns only from that helper, so this check
        // is what stops the test.
        if (HasFatalFailure())
            return;

        // The mirror keeps the state of every earlier input, so a faithful restore must also leave
        // nothing behind from those loads.
        loadState (mirror, saveState (target));
        ObservableState expected (target);
        // An accepted load clears the mirror's solo, while the target may still hold band 3 after
        // a rejected block.
        expected.solo = -1;
        ObservableState restored (mirror);
        // Names the differing parameters first for a readable failure; copying them across then
        // lets the whole-state comparison check everything else.
        ASSERT_EQ (differingValues (restored.parameters, expected.parameters), "");
        restored.parameters = expected.parameters;
        ASSERT_TRUE (restored == expected);
    }

    RecordProperty ("inputs", kInputs);
    RecordProperty ("accepted", accepted);
    // Ensures the mutations do not mostly produce blocks that are rejected, which would leave the
    // accepted path barely tested.
    EXPECT_GT (accepted, kInputs / 10);
}
} // namespace velqor
