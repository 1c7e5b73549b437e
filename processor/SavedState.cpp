/*
 * Reads and writes the pieces of the saved block: the root attributes for the editor, the A/B
 * comparison child and legacy six-band data, plus a guard on raw bytes before the framework's XML
 * reader sees them. readStateTree first checks the header length, UTF-8 validity and markup
 * (through XmlTextCheck) in readStateXml. Only then does it unpack the block, and it drops any
 * tree that repeats a property name. readFiniteNumber, and readParameterValue built on it,
 * underlie every value read here, so non-numeric or non-finite text never reaches a setting or
 * parameter. takeComparison must remove the comparison child before the tree is handed to the
 * parameters.
 */
#include "processor/SavedState.h"

#include "processor/EditorSettings.h"

#include "processor/BandSettings.h"
#include "processor/FactoryPresets.h"
#include "processor/ParameterLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace velqor
{
namespace
{
const juce::Identifier kParamType ("PARAM");
const juce::Identifier kIdKey ("id");
const juce::Identifier kValueKey ("value");
const juce::Identifier kPresetKey ("preset");
const juce::Identifier kVersionKey ("version");
const juce::Identifier kComparisonType ("COMPARISON");
const juce::Identifier kLiveKey ("live");
const juce::Identifier kOutputId ("output");

// Far above anything our writer produces (depth 2, 99 elements, about 200 attributes), far below
// what would exhaust a host thread's stack or make the reader's work noticeable.
constexpr int kMaxXmlDepth = 16;
constexpr int kMaxXmlElements = 4096;
constexpr int kMaxXmlAttributes = 4096;

// More exponent digits than any finite float needs; longer ones would overflow the framework's reader.
constexpr int kMaxExponentDigits = 4;

// Marker value for whenMissing. Only the "fps" row sets a real default; every other row keeps the
// current value when its attribute is absent.
constexpr int kKeepCurrent = std::numeric_limits<int>::min();

// One root attribute: its key, the StoredSettings member it fills (through a pointer to member),
// the bounds it is clamped to, and what an absent attribute gives.
struct SettingField
{
    const char* key;
    int StoredSettings::*field;
    int lowest, highest;
    int whenMissing = kKeepCurrent;
};

// The row order is the order in which writeStoredSettings adds new attributes, after "preset" and
// "version".
const std::array<SettingField, 7> kEditorSettingFields { {
    { "uiW", &StoredSettings::uiWidth, kMinEditorWidth, kMaxEditorWidth },
    { "uiH", &StoredSettings::uiHeight, kMinEditorHeight, kMaxEditorHeight },
    { "analyzer", &StoredSettings::analyzerMode, 0, kMaxAnalyzerMode },
    { "resolution", &StoredSettings::analyzerResolution, 0, kMaxAnalyzerResolution },
    { "speed", &StoredSettings::analyzerSpeed, 0, kMaxAnalyzerSpeed },
    { "range", &StoredSettings::displayRange, 0, kMaxDisplayRange },
    { "fps", &StoredSettings::analyzerRate, 0, kMaxAnalyzerRate, kDefaultAnalyzerRate },
} };

constexpr int kLegacyBands = 6;
// Indexed by legacy band number: band 0 becomes LowCut and band 5 becomes HighCut.
constexpr std::array<FilterShape, kLegacyBands> kLegacyShapes { FilterShape::LowCut, FilterShape::LowShelf, FilterShape::Bell,
                                                               FilterShape::Bell, FilterShape::HighShelf, FilterShape::HighCut };

int clampToInt (double value, int lowest, int highest)
{
    // Clamping in double before the cast keeps huge values such as 1e12 from overflowing int;
    // fractions then truncate toward zero, so 3.7 gives 3 and -0.5 gives 0.
    return static_cast<int> (std::clamp (value, static_cast<double> (lowest), static_cast<double> (highest)));
}

// Only these four ASCII characters count as space, so any other whitespace makes isDecimalText
// refuse the text.
bool isAsciiSpace (juce::juce_wchar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isAsciiDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

// Accepts optional spaces, an optional sign, digits with an optional fraction, an optional
// exponent and trailing spaces, and nothing else. " -1.5e3 ", ".5" and "5." pass; "1e", "1e10000",
// "0x10", "inf" and "3abc" fail.
bool isDecimalText (const juce::String& text)
{
    auto p = text.getCharPointer();
    const auto skipDigits = [&p] {
        int count = 0;
        for (; isAsciiDigit (*p); ++p)
            ++count;
        return count;
    };

    while (isAsciiSpace (*p))
        ++p;
    if (*p == '+' || *p == '-')
        ++p;

    int mantissaDigits = skipDigits();
    if (*p == '.')
    {
        ++p;
        mantissaDigits += skipDigits();
    }
    // Refuses a lone sign or point, such as "-" or ".", which have no digit at all.
    if (mantissaDigits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        const int exponentDigits = skipDigits();
        if (exponentDigits == 0 || exponentDigits > kMaxExponentDigits)
            return false;
    }

    while (isAsciiSpace (*p))
        ++p;
    // The pointer is at the end only when nothing but trailing spaces followed the number.
    return p.isEmpty();
}

// The characters the XML reader will see, decoded the way it decodes them, up to the first NUL.
std::vector<juce::juce_wchar> decodeText (const char* bytes, int size)
{
    std::vector<juce::juce_wchar> chars;
    const auto text = juce::String::fromUTF8 (bytes, size);
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        chars.push_back (p.getAndAdvance());
    return chars;
}

// Follows the framework's XML reader through the text without building anything, and refuses the
// constructs through which it recurses or expands without bound. The depth it counts is never
// below the reader's: where the two could disagree the reader stops with an error.
class XmlTextCheck
{
public:
    explicit XmlTextCheck (const std::vector<juce::juce_wchar>& text) : chars (text) {}

    // quote holds the quote character of an open attribute value, or 0 outside one. inTag is true
    // between an element's '<' and its closing '>'. The text is scanned one character at a time.
    bool isSafe() const
    {
        int depth = 0, elements = 0, attributes = 0;
        bool inTag = false;
        juce::juce_wchar quote = 0;

        for (size_t i = 0; i < chars.size();)
        {
            const auto c = chars[i];

            if (quote != 0)
            {
                // Inside a quoted value only '&' is checked and only the matching quote ends it,
                // so '<', '>' or the other quote character there change no state.
                if (c == '&' && ! isPredefinedEntity (i))
                    return false;
                quote = c == quote ? 0 : quote;
                ++i;
                continue;
            }

            // Comments and processing instructions are skipped in content and inside tags alike;
            // an unterminated one ends the reader's input.
            if (startsWith (i, "<!--") || startsWith (i, "<?"))
            {
                // Safe to index: startsWith has just matched at least two characters from i.
                const bool isComment = chars[i + 1] == '!';
                const auto end = find (i + 2, isComment ? "-->" : "?>");
                if (end == chars.size())
                    return true;
                // Moves past the terminator: three characters for "-->", two for "?>".
                i = end + (isComment ? 3 : 2);
                continue;
            }

            // The entity check also applies outside quotes, to content and to tag text.
            if (c == '&' && ! isPredefinedEntity (i))
                return false;

            if (inTag)
            {
                if (c == '"' || c == '\'')
                {
                    // Each opening quote counts once, because its closing quote is consumed by the
                    // quote branch above; <a x="1" y='2'> counts 2.
                    if (++attributes > kMaxXmlAttributes)
                        return false;
                    quote = c;
                }
                else if (startsWith (i, "/>"))
                {
                    // An element closed by "/>" was counted as opened at its '<', so depth drops
                    // back. This ++i and the one below together skip both characters. max keeps
                    // depth at 0 or above.
                    depth = std::max (0, depth - 1);
                    inTag = false;
                    ++i;
                }
                else if (c == '>')
                {
                    inTag = false;
                }
                else if (c == '<')
                {
                    return false;
                }
                ++i;
                continue;
            }

            if (startsWith (i, "</"))
            {
                // A closing tag ends one level. An unterminated one ends the scan as safe, like an
                // unterminated comment.
                depth = std::max (0, depth - 1);
                const auto end = find (i, ">");
                if (end == chars.size())
                    return true;
                i = end + 1;
                continue;
            }

            if (startsWith (i, "<!"))
                return false; // DTDs, entity declarations and CDATA: never part of our blocks

            if (c == '<')
            {
                // Every '<' not already handled opens an element and counts toward both the depth
                // limit and the element limit.
                if (++depth > kMaxXmlDepth || ++elements > kMaxXmlElements)
                    return false;
                inTag = true;
            }
            ++i;
        }
        return true;
    }

private:
    bool startsWith (size_t index, const char* ascii) const
    {
        // Returns false on running past the end, so callers can test positions near the end
        // without checking bounds first.
        for (; *ascii != 0; ++ascii, ++index)
            if (index >= chars.size() || chars[index] != static_cast<juce::juce_wchar> (*ascii))
                return false;
        return true;
    }

    // The position of `ascii` at or after `from`, or the end of the text.
    size_t find (size_t from, const char* ascii) const
    {
        for (size_t i = from; i < chars.size(); ++i)
            if (startsWith (i, ascii))
                return i;
        return chars.size();
    }

    // Undeclared named entities make the reader parse the entity's name as XML.
    bool isPredefinedEntity (size_t ampersand) const
    {
        const auto next = ampersand + 1;
        // "&#" is accepted for any character reference; named entities are accepted only as the
        // five listed.
        return startsWith (next, "#") || startsWith (next, "amp;") || startsWith (next, "lt;") || startsWith (next, "gt;")
            || startsWith (next, "quot;") || startsWith (next, "apos;");
    }

    // Holds a reference, so the vector must outlive the check. In readStateXml the vector is a
    // temporary that lives until the end of that full expression.
    const std::vector<juce::juce_wchar>& chars;
};

bool hasRepeatedProperties (const juce::ValueTree& tree)
{
    // Each tree level gets its own set, so the same name on a parent and a child is allowed. In
    // readStateTree the recursion depth is bounded by the nesting limit that XmlTextCheck already
    // applied to the text.
    std::set<juce::String> names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (! names.insert (tree.getPropertyName (i).toString()).second)
            return true;

    return std::any_of (tree.begin(), tree.end(), [] (const juce::ValueTree& child) { return hasRepeatedProperties (child); });
}

std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    // The framework's layout: a magic number, the text's length, the text. Its reader takes the
    // text length from the block but never reads past the block's end.
    constexpr int headerSize = 8;
    // A block must hold the whole header and at least one byte of text.
    if (data == nullptr || sizeInBytes <= headerSize)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    // The text length is stored little-endian at offset 4. A length that reads as zero or negative
    // is refused.
    const auto declaredLength = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (declaredLength <= 0)
        return {};

    const auto* text = bytes + headerSize;
    // The checks cover exactly the bytes the reader will use: a 108-byte block that declares 500
    // has 100 bytes checked.
    const int textSize = std::min (sizeInBytes - headerSize, declaredLength);

    // Invalid UTF-8 makes the reader's character stepping run past the end of its text.
    if (! juce::CharPointer_UTF8::isValidString (text, textSize))
        return {};

    if (! XmlTextCheck (decodeText (text, textSize)).isSafe())
        return {};

    // The framework's reader gets the block only after both checks have passed.
    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}
} // namespace

juce::ValueTree readStateTree (const void* data, int sizeInBytes, const juce::Identifier& rootType)
{
    const auto xml = readStateXml (data, sizeInBytes);
    // A block packed with another root tag, such as one from a different processor, gives an
    // invalid tree.
    if (xml == nullptr || ! xml->hasTagName (rootType.toString()))
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);
    return hasRepeatedProperties (tree) ? juce::ValueTree() : tree;
}

std::optional<double> readFiniteNumber (const juce::var& value)
{
    double number = 0.0;
    // Text must pass isDecimalText before conversion, so a string with trailing characters is
    // refused instead of being read partly. "1e999" passes the text check but converts to
    // infinity, which the finiteness test below refuses.
    if (value.isString())
    {
        const auto text = value.toString();
        if (! isDecimalText (text))
            return std::nullopt;
        number = text.getDoubleValue();
    }
    else if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
    {
        // Bools read as 1.0 or 0.0. Any other var kind, such as void, an object or an array, gives
        // nothing.
        number = static_cast<double> (value);
    }
    else
    {
        return std::nullopt;
    }

    if (! std::isfinite (number))
        return std::nullopt;
    return number;
}

std::optional<float> readParameterValue (const juce::var& value)
{
    const auto number = readFiniteNumber (value);
    // The range test keeps the cast defined: 1e39 is a finite double but beyond float, so it gives
    // nothing. Tiny values such as 1e-50 pass and round toward zero.
    if (! number.has_value() || std::abs (*number) > static_cast<double> (std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float> (*number);
}

void writeStoredSettings (juce::ValueTree& state, const StoredSettings& settings)
{
    state.setProperty (kPresetKey, settings.preset, nullptr);
    // The current kStateVersion is always written, so a block saved here is never taken for a
    // legacy one by isLegacyState.
    state.setProperty (kVersionKey, kStateVersion, nullptr);
    for (const auto& setting : kEditorSettingFields)
        state.setProperty (setting.key, settings.*setting.field, nullptr);
}

StoredSettings readStoredSettings (const juce::ValueTree& state, const StoredSettings& current)
{
    // Starts from `current`, so any row that is not overwritten keeps its value.
    StoredSettings settings = current;
    const auto preset = readFiniteNumber (state[kPresetKey]);
    // Clamped to -1..kNumFactoryPresets - 1, so a stored 99 becomes the last factory preset.
    settings.preset = preset.has_value() ? clampToInt (*preset, -1, kNumFactoryPresets - 1) : -1;

    for (const auto& setting : kEditorSettingFields)
    {
        // A present but unreadable "fps" also keeps the current value: the default applies only
        // when the attribute is absent.
        if (const auto value = readFiniteNumber (state[setting.key]))
            settings.*setting.field = clampToInt (*value, setting.lowest, setting.highest);
        else if (setting.whenMissing != kKeepCurrent && ! state.hasProperty (setting.key))
            settings.*setting.field = setting.whenMissing;
    }

    return settings;
}

void removeStoredSettings (juce::ValueTree& state)
{
    // "preset" is left in place.
    state.removeProperty (kVersionKey, nullptr);
    for (const auto& setting : kEditorSettingFields)
        state.removeProperty (setting.key, nullptr);
}

void writeComparison (juce::ValueTree& state, const Comparison& comparison)
{
    juce::ValueTree child (kComparisonType);
    child.setProperty (kLiveKey, comparison.bLive ? 1 : 0, nullptr);
    child.setProperty (kPresetKey, comparison.other.preset, nullptr);
    // p walks the kParametersPerBand slots of a band in BandParam order, so each value lands under
    // the ID of the parameter it belongs to.
    for (int b = 0; b < kNumBands; ++b)
        for (size_t p = 0; p < kParametersPerBand; ++p)
            child.setProperty (bandParameterId (b, static_cast<BandParam> (p)), comparison.other.bands[static_cast<size_t> (b)][p], nullptr);
    // Besides the band values, only the output level is stored; bypass is not part of a
    // comparison.
    child.setProperty (kOutputId, comparison.other.outputDb, nullptr);
    state.appendChild (child, nullptr);
}

juce::ValueTree takeComparison (juce::ValueTree& state)
{
    const auto first = state.getChildWithName (kComparisonType);
    // Looks the child up again after each removal until none is left. first keeps referring to the
    // removed child, so the returned tree stays valid outside `state`.
    for (auto child = first; child.isValid(); child = state.getChildWithName (kComparisonType))
        state.removeChild (child, nullptr);
    return first;
}

Comparison readComparison (const juce::ValueTree& comparison, const juce::AudioProcessorValueTreeState& parameters, const Setting& live)
{
    // Every slot starts from `live`, so any value the child lacks or that does not read stays as
    // in the live setting.
    Comparison result { false, live };
    if (! comparison.isValid())
        return result;

    // A missing or unreadable "live" reads as 0, so A is live; any value of 0.5 or more means B is
    // live.
    result.bLive = readFiniteNumber (comparison[kLiveKey]).value_or (0.0) >= 0.5;
    const auto preset = readFiniteNumber (comparison[kPresetKey]);
    result.other.preset = preset.has_value() ? clampToInt (*preset, -1, kNumFactoryPresets - 1) : -1;

    const auto read = [&] (const juce::String& id, float& value)
    {
        const auto* parameter = parameters.getParameter (id);
        if (const auto stored = readParameterValue (comparison[juce::Identifier (id)]); stored.has_value() && parameter != nullptr)
            value = parameter->getNormalisableRange().snapToLegalValue (*stored);
    };
    for (int b = 0; b < kNumBands; ++b)
        for (size_t p = 0; p < kParametersPerBand; ++p)
            read (bandParameterId (b, static_cast<BandParam> (p)), result.other.bands[static_cast<size_t> (b)][p]);
    read (kOutputId.toString(), result.other.outputDb);
    return result;
}

bool isLegacyState (const juce::ValueTree& state)
{
    // A missing or unreadable version reads as 1, which is below kStateVersion and so marks the
    // block as legacy.
    return readFiniteNumber (state[kVersionKey]).value_or (1.0) < kStateVersion;
}

void convertLegacyBands (juce::ValueTree& state)
{
    for (int band = 0; band < kLegacyBands; ++band)
    {
        // Plain stored values: used 1 is true, the type is the shape's choice index, slope is
        // choice index 1 and place 0 is the first placement.
        const std::array<std::pair<BandParam, int>, 4> fields { {
            { BandParam::used, 1 }, { BandParam::type, static_cast<int> (kLegacyShapes[static_cast<size_t> (band)]) },
            { BandParam::slope, 1 }, { BandParam::place, 0 },
        } };

        for (const auto& [parameter, value] : fields)
        {
            const auto id = bandParameterId (band, parameter);
            // A child already carrying one of these IDs is overwritten instead of duplicated;
            // otherwise a new PARAM child is appended.
            auto child = state.getChildWithProperty (kIdKey, id);
            if (! child.isValid())
            {
                child = juce::ValueTree (kParamType);
                child.setProperty (kIdKey, id, nullptr);
                state.appendChild (child, nullptr);
            }
            child.setProperty (kValueKey, value, nullptr);
        }
    }
}

void removeUnreadableParameterValues (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters)
{
    // Walks backwards so that removing a child never shifts children not yet visited.
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        const auto child = state.getChild (i);
        // Only children whose id names a parameter are judged, so unknown IDs and children without
        // an id, such as a comparison child, stay.
        if (parameters.getParameter (child[kIdKey].toString()) != nullptr && ! readParameterValue (child[kValueKey]).has_value())
            state.removeChild (i, nullptr);
    }
}

void addUnmentionedParameters (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters)
{
    for (auto* parameter : parameters.processor.getParameters())
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);
        // Parameters that are not ranged, and those the tree already mentions, are left alone.
        if (ranged == nullptr || state.getChildWithProperty (kIdKey, ranged->paramID).isValid())
            continue;

        juce::ValueTree child (kParamType);
        child.setProperty (kIdKey, ranged->paramID, nullptr);
        // Stores the parameter's current plain value, as the other PARAM children hold.
        child.setProperty (kValueKey, parameters.getRawParameterValue (ranged->paramID)->load(), nullptr);
        state.appendChild (child, nullptr);
    }
}
} // namespace velqor
