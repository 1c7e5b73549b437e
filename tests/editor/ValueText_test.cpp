/*
 * Checks the text helpers that turn knob values into labels and typed text back into values. Each
 * test walks a table of inputs and expected strings or numbers and names the failing input in its
 * message. The formatting tests cover where rounding crosses a format boundary and how signs show
 * near zero. The note tests cover notes below the lowest MIDI note. The parsing test covers units,
 * stray signs, digits too long for a double and text holding no number, each run against its
 * knob's limits.
 */
#include "editor/ValueText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>

namespace velqor
{
namespace
{
// Each parser takes these limits as an argument, and the parsing test checks every returned value
// against them.
const juce::Range<double> freqLimits { 20.0, 20000.0 };
const juce::Range<double> gainLimits { -24.0, 24.0 };
const juce::Range<double> qLimits { 0.1, 40.0 };
const juce::Range<double> thresholdLimits { -80.0, 0.0 };
const juce::Range<double> timeLimits { 0.5, 5000.0 };

// A single-character sign other than the ASCII hyphen, which the gain and threshold cases expect
// to read as negative.
const juce::String minus = juce::String::charToString (0x2212);
} // namespace

TEST (ValueText, FrequencyKeepsThreeSignificantDigitsAfterRounding)
{
    // The rounding cases pin that three significant digits are taken before the format is chosen:
    // 99.96 rounds to 100, so it prints with no decimal, while 99.94 stays at 99.9 with one.
    const struct { double hz; const char* text; } cases[] {
        { 56.78, "56.8 Hz" }, { 440.0, "440 Hz" }, { 1234.5, "1.23 kHz" }, { 12345.0, "12.3 kHz" },
        { 20.0, "20.0 Hz" }, { 20000.0, "20.0 kHz" },
        // Values that round up into the next format take that format.
        { 99.96, "100 Hz" }, { 999.6, "1.00 kHz" }, { 9999.6, "10.0 kHz" },
        { 99.94, "99.9 Hz" }, { 999.4, "999 Hz" }, { 9994.0, "9.99 kHz" },
    };
    // Streaming the input into the failure message names the case, since the loop alone would not.
    for (const auto& c : cases)
        EXPECT_EQ (formatFrequency (c.hz).toStdString(), c.text) << c.hz;
}

TEST (ValueText, GainShowsAPlusOnlyAboveRoundingNoise)
{
    // A plus appears only when the value rounds to a nonzero hundredth: 0.001 gives 0.00 with no
    // sign and 0.005 gives +0.01. Negative zero also prints without a minus.
    const struct { double db; const char* text; } cases[] {
        { 1.5, "+1.50 dB" }, { 0.0, "0.00 dB" }, { -0.0, "0.00 dB" }, { 0.001, "0.00 dB" },
        { 0.005, "+0.01 dB" }, { -3.0, "-3.00 dB" }, { -24.0, "-24.00 dB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatGain (c.db).toStdString(), c.text) << c.db;

    EXPECT_EQ (formatQ (0.707), "0.71");
}

TEST (ValueText, DynamicValuesShowOneDecimalInDbAndThreeDigitsInMs)
{
    // Each row carries its own formatter as a function pointer, so threshold, range and time share
    // one loop; range is signed like gain, while threshold drops the minus on -0.04.
    const struct { juce::String (*format) (double); double value; const char* text; } cases[] {
        { formatThreshold, -30.0, "-30.0 dB" }, { formatThreshold, -0.04, "0.0 dB" }, { formatThreshold, -80.0, "-80.0 dB" },
        { formatRange, -6.0, "-6.0 dB" },       { formatRange, 6.0, "+6.0 dB" },      { formatRange, 0.04, "0.0 dB" },
        { formatRange, -0.04, "0.0 dB" },       { formatRange, 0.06, "+0.1 dB" },     { formatRange, 24.0, "+24.0 dB" },
        { formatTime, 0.5, "0.50 ms" },         { formatTime, 9.996, "10.0 ms" },     { formatTime, 10.0, "10.0 ms" },
        { formatTime, 99.96, "100 ms" },        { formatTime, 150.0, "150 ms" },      { formatTime, 5000.0, "5000 ms" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.format (c.value).toStdString(), c.text) << c.value;
}

TEST (ValueText, NoteNamesIncludingFarBelowTheLowestMidiNote)
{
    // The expectations match 69 + 12·log2(hz/440) rounded to the nearest note. For 1000 Hz that is
    // 83.21, so note 83 (B5) plus 21 cents. For 1 Hz it is -36.37, so C-4 minus 38 cents.
    const struct { double hz; const char* text; } cases[] {
        { 440.0, "A4" }, { 1000.0, "B5 +21c" }, { 20.0, "D#0 +49c" }, { 20000.0, "D#10 +8c" },
        { 261.6256, "C4" }, { 8.1758, "C-1" },
        // Below C-1 the note number is negative: the name wraps to B and the octave drops.
        { 7.7169, "B-2" }, { 4.0879, "C-2" }, { 1.0, "C-4 -38c" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (noteName (c.hz).toStdString(), c.text) << c.hz;

    // Zero, negative, NaN and infinite frequencies have no note, so the name comes back empty
    // rather than as garbage.
    for (const auto hz : { 0.0, -5.0, std::nan (""), HUGE_VAL })
        EXPECT_EQ (noteName (hz), "") << hz;
}

TEST (ValueText, TypedTextReadsBackWithinLimitsOrNotAtAll)
{
    // A thousand nines lies far beyond the range of a double, so these cases check the parsers
    // still return a finite value at a limit.
    const auto digits1000 = juce::String::repeatedString ("9", 1000);
    const auto none = std::optional<double>();

    // An empty optional in the last column means the text holds no number and the parser must
    // refuse it rather than return a limit.
    const struct { const char* knob; juce::String text; std::optional<double> value; } cases[] {
        { "freq", "2.5k", 2500.0 },
        { "freq", "2.5K", 2500.0 },
        { "freq", "2.5 kHz", 2500.0 },
        { "freq", "2.5KHZ", 2500.0 },
        { "freq", "250", 250.0 },
        { "freq", "250 hz", 250.0 },
        { "freq", "250HZ", 250.0 },
        { "freq", "-3", 20.0 },                 // sign dropped, then limited
        { "freq", "99k", 20000.0 },
        { "freq", "1e999", 1999.0 },            // letters dropped like any unit
        { "freq", digits1000, 20000.0 },
        { "freq", digits1000 + "k", 20000.0 },
        { "freq", "." + digits1000, 20.0 },
        { "freq", "", none },
        { "freq", "   ", none },
        { "freq", "kHz", none },
        { "freq", "nan", none },
        { "freq", "inf", none },
        { "freq", "-", none },
        { "freq", "..", none },
        { "gain", "-3.5 dB", -3.5 },
        { "gain", minus + "3.5 dB", -3.5 },
        { "gain", "+3", 3.0 },
        { "gain", "0.001", 0.001 },
        { "gain", "-99", -24.0 },
        { "gain", "3-", 3.0 },                  // a minus after the number is not a sign
        { "gain", "--6", -6.0 },
        { "gain", "-" + digits1000, -24.0 },
        { "gain", "dB", none },
        { "gain", "-inf", none },
        { "gain", "", none },
        { "q", "-2", 2.0 },
        { "q", "0", 0.1 },
        { "q", "0.5.7", 0.5 },
        { "q", "1e999", 40.0 },
        { "q", digits1000, 40.0 },
        { "q", "NaN", none },
        { "q", "", none },
        { "thresh", "-30", -30.0 },
        { "thresh", "30 dB", -30.0 },           // every threshold is at or below 0 dB
        { "thresh", minus + "12.5", -12.5 },
        { "thresh", "200", -80.0 },
        { "thresh", digits1000, -80.0 },
        { "thresh", "0", 0.0 },
        { "thresh", "dB", none },
        { "time", "10", 10.0 },
        { "time", "2.5 ms", 2.5 },
        { "time", "1.5 s", 1500.0 },
        { "time", "1.5S", 1500.0 },
        { "time", "20 MS", 20.0 },
        { "time", "-20", 20.0 },
        { "time", "0.1", 0.5 },
        { "time", "9 s", 5000.0 },
        { "time", digits1000 + " s", 5000.0 },
        { "time", "ms", none },
    };

    for (const auto& c : cases)
    {
        const juce::String knob (c.knob);
        // Only the parser for the row's knob runs, paired with its limits; any knob name not
        // matched earlier falls through to Q.
        const auto [limits, result] = knob == "freq"   ? std::pair (freqLimits, parseFrequency (c.text, freqLimits))
                                    : knob == "gain"   ? std::pair (gainLimits, parseGain (c.text, gainLimits))
                                    : knob == "thresh" ? std::pair (thresholdLimits, parseThreshold (c.text, thresholdLimits))
                                    : knob == "time"   ? std::pair (timeLimits, parseTime (c.text, timeLimits))
                                                       : std::pair (qLimits, parseQ (c.text, qLimits));
        // Long inputs are cut to 40 characters so the trace of a thousand-digit case stays
        // readable.
        SCOPED_TRACE (knob + " \"" + c.text.substring (0, 40) + "\"");
        // ASSERT rather than EXPECT ends the test on a mismatch, so an absent expected value is
        // never dereferenced below.
        ASSERT_EQ (result.has_value(), c.value.has_value());
        if (result)
        {
            EXPECT_TRUE (std::isfinite (*result));
            // Limits are inclusive: a value equal to either end passes.
            EXPECT_TRUE (limits.getStart() <= *result && *result <= limits.getEnd());
            EXPECT_NEAR (*result, *c.value, 1e-9);
        }
    }
}
} // namespace velqor
