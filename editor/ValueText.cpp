/*
 * Formats the band panel's and graph's values as text and reads typed text back into values. Each
 * formatter rounds first and then picks the format from the rounded value, so a value near a
 * boundary takes the larger format. Every parser goes through readMagnitude for the number, then
 * applies its own unit or sign rule and clips the result to the given limits.
 */
#include "editor/ValueText.h"

#include <cmath>

namespace velqor
{
namespace
{
// Rounds to the nearest multiple of step, e.g. 56.84 with 0.1 gives 56.8.
double roundTo (double value, double step) { return std::round (value / step) * step; }

// The number the digits and decimal points of the text spell, in order ("1.2.3" reads 1.2); empty
// without a digit. Huge digit runs become the limit rather than infinity.
std::optional<double> readMagnitude (const juce::String& text, juce::Range<double> limits)
{
    // Letters, spaces and minus signs are all dropped here, so each parser decides the sign and
    // unit from the original text.
    const auto digits = text.retainCharacters ("0123456789.");
    if (! digits.containsAnyOf ("0123456789"))
        return std::nullopt;

    auto value = digits.getDoubleValue();
    // A digit run too long for a double reads as infinity; the caller's upper limit replaces it so
    // that clipping still gives a finite value.
    if (! std::isfinite (value))
        value = limits.getEnd();
    return value;
}

bool isMinus (juce::juce_wchar c) { return c == '-' || c == 0x2212; }
} // namespace

juce::String formatFrequency (double hz)
{
    // Each branch tests the value after its own rounding, e.g. 99.97 Hz rounds to 100.0 tenths,
    // fails this test and reads "100 Hz".
    if (const auto tenths = roundTo (hz, 0.1); tenths < 100.0)
        return juce::String (tenths, 1) + " Hz";

    if (const auto whole = std::round (hz); whole < 1000.0)
        return juce::String (static_cast<int> (whole)) + " Hz";

    if (const auto kHz = roundTo (hz / 1000.0, 0.01); kHz < 10.0)
        return juce::String (kHz, 2) + " kHz";

    return juce::String (roundTo (hz / 1000.0, 0.1), 1) + " kHz";
}

juce::String formatGain (double db)
{
    // A gain that is exactly zero, even -0.0, shows no sign.
    const auto shown = db == 0.0 ? 0.0 : db;
    // At or below +0.004 dB the value prints as 0.00 at two decimals, so it gets no plus sign.
    return (shown > 0.004 ? "+" : "") + juce::String (shown, 2) + " dB";
}

juce::String formatQ (double q)
{
    return juce::String (q, 2);
}

juce::String formatThreshold (double db)
{
    const auto tenths = roundTo (db, 0.1);
    // Turns a -0.0 from rounding into 0.0, so a value like -0.04 reads "0.0 dB" rather than "-0.0
    // dB".
    return juce::String (tenths == 0.0 ? 0.0 : tenths, 1) + " dB";
}

juce::String formatRange (double db)
{
    const auto tenths = roundTo (db, 0.1);
    // The sign is decided on the rounded value, so 0.04 becomes 0.0 and gets no plus sign.
    return (tenths > 0.0 ? "+" : "") + formatThreshold (tenths);
}

juce::String formatTime (double ms)
{
    // 9.996 ms rounds to 10.00 here and so falls through to "10.0 ms".
    if (const auto hundredths = roundTo (ms, 0.01); hundredths < 10.0)
        return juce::String (hundredths, 2) + " ms";

    if (const auto tenths = roundTo (ms, 0.1); tenths < 100.0)
        return juce::String (tenths, 1) + " ms";

    return juce::String (static_cast<int> (std::round (ms))) + " ms";
}

juce::String noteName (double hz)
{
    if (! (std::isfinite (hz) && hz > 0.0))
        return {};

    static constexpr const char* names[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    // MIDI note number: 440 Hz gives 69, and each semitone adds 1.
    const auto a = 12.0 * std::log2 (hz / 440.0) + 69.0;
    const auto n = static_cast<int> (std::round (a));
    // The note is rounded to the nearest one, so cents stay within about -50 to +50.
    const auto cents = static_cast<int> (std::round ((a - n) * 100.0));

    // Floored, so notes below C-1 (about 8.2 Hz) keep a proper name and octave.
    const auto octave = static_cast<int> (std::floor (n / 12.0)) - 1;
    // For 440 Hz, n = 69 and the octave is 4, so the pitch class is 9 and the name is "A4".
    const auto pitchClass = n - 12 * (octave + 1);

    auto text = juce::String (names[pitchClass]) + juce::String (octave);
    if (cents != 0)
        text << (cents > 0 ? " +" : " ") << cents << "c";
    return text;
}

std::optional<double> parseFrequency (const juce::String& text, juce::Range<double> limits)
{
    auto value = readMagnitude (text, limits);
    if (! value)
        return std::nullopt;

    if (text.containsIgnoreCase ("k"))
        *value *= 1000.0;
    return limits.clipValue (*value);
}

std::optional<double> parseGain (const juce::String& text, juce::Range<double> limits)
{
    auto value = readMagnitude (text, limits);
    if (! value)
        return std::nullopt;

    auto negative = false;
    // Only characters before the first digit are checked, so "5-" stays positive.
    for (auto p = text.getCharPointer(); ! p.isEmpty() && ! juce::CharacterFunctions::isDigit (*p); ++p)
        if (isMinus (*p))
            negative = true;

    return limits.clipValue (negative ? -*value : *value);
}

std::optional<double> parseQ (const juce::String& text, juce::Range<double> limits)
{
    if (const auto value = readMagnitude (text, limits))
        return limits.clipValue (*value);
    return std::nullopt;
}

std::optional<double> parseThreshold (const juce::String& text, juce::Range<double> limits)
{
    // A huge run of digits reads as the far end of the range, below rather than above.
    if (const auto value = readMagnitude (text, limits.withEnd (-limits.getStart())))
        return limits.clipValue (-*value);
    return std::nullopt;
}

std::optional<double> parseTime (const juce::String& text, juce::Range<double> limits)
{
    auto value = readMagnitude (text, limits);
    if (! value)
        return std::nullopt;

    const auto lower = text.toLowerCase();
    // "ms" also contains "s", so it is excluded here and the text keeps its millisecond value.
    if (lower.contains ("s") && ! lower.contains ("ms"))
        *value = std::isfinite (*value * 1000.0) ? *value * 1000.0 : limits.getEnd();
    return limits.clipValue (*value);
}
} // namespace velqor
