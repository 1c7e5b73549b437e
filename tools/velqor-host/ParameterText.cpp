/*
 * Turns the text given for a parameter into a normalised value. Choices are matched against the
 * names the parameter prints for each step. Other parameters are read as a number and checked
 * against a range read from the texts of the parameter's two ends. The number's text is then
 * handed back to the parameter to convert.
 */
#include "ParameterText.h"

#include <cmath>
#include <cstdlib>

namespace
{
// The whole text as one finite number, or nothing.
std::optional<double> readNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    // The character filter keeps out words such as inf or nan and any hex form, so strtod only
    // sees decimal text.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("+-0123456789.eE"))
        return std::nullopt;
    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);
    // The whole text must be consumed and the result finite: "1.2.3" stops at the second dot and
    // "1e999" overflows to infinity, so both give nothing.
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

std::optional<float> readChoice (juce::AudioProcessorParameter& parameter, const juce::String& text, juce::String& error)
{
    const int count = parameter.getNumSteps();
    juce::StringArray names;
    for (int i = 0; i < count; ++i)
        names.add (parameter.getText (static_cast<float> (i) / static_cast<float> (count - 1), 1024));

    int index = names.indexOf (text.trim(), true);
    if (index < 0 && text.trim().containsOnly ("0123456789") && text.trim().isNotEmpty())
        index = text.trim().getIntValue() < count ? text.trim().getIntValue() : -1;
    if (index < 0)
    {
        error = "\"" + parameter.getName (1024) + "\" cannot be set to \"" + text + "\": give one of "
              + names.joinIntoString (", ") + ", or an index from 0 to " + juce::String (count - 1);
        return std::nullopt;
    }
    return static_cast<float> (index) / static_cast<float> (count - 1);
}
} // namespace

std::optional<float> readParameterValue (juce::AudioProcessorParameter& parameter, const juce::String& text,
                                         juce::String& error, juce::String& warning)
{
    if (parameter.isDiscrete() && parameter.getNumSteps() >= 2)
        return readChoice (parameter, text, error);

    const auto name = parameter.getName (1024);
    const auto unit = parameter.getLabel();
    auto numberText = text.trim();
    if (unit.isNotEmpty() && numberText.endsWithIgnoreCase (unit))
        numberText = numberText.dropLastCharacters (unit.length());

    const auto number = readNumber (numberText);
    // The range is known only when the texts of both ends read as bare numbers. A text like "-24
    // dB" fails the character filter, which leaves no range, so there is no clamping and the error
    // names no range.
    const auto lowest = readNumber (parameter.getText (0.0f, 1024));
    const auto highest = readNumber (parameter.getText (1.0f, 1024));
    const auto unitText = unit.isNotEmpty() ? " " + unit : juce::String();
    if (! number.has_value())
    {
        error = "\"" + name + "\" cannot be set to \"" + text + "\": give a number"
              + (lowest && highest ? " from " + juce::String (*lowest) + " to " + juce::String (*highest) : juce::String())
              + (unit.isNotEmpty() ? ", optionally followed by " + unit : juce::String());
        return std::nullopt;
    }

    if (lowest && highest && (*number < *lowest || *number > *highest))
    {
        const bool below = *number < *lowest;
        warning = "\"" + name + "\": " + juce::String (*number) + unitText + " is outside " + juce::String (*lowest)
                + " to " + juce::String (*highest) + unitText + ", using " + juce::String (below ? *lowest : *highest) + unitText;
        // With ends -24 and 24 and unit dB, "30 dB" has its unit cut to "30". It is above 24, so
        // it gives 1.0 with a warning naming 24 dB.
        return below ? 0.0f : 1.0f;
    }
    return parameter.getValueForText (numberText.trim());
}
