#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace velqor
{
// Value texts of the graph and the band panel, and the reading of typed values. Pure functions.

// Three significant digits: "56.8 Hz", "440 Hz", "1.23 kHz", "12.3 kHz". The format is chosen after
// rounding, so 999.6 Hz reads "1.00 kHz".
juce::String formatFrequency (double hz);

// Two decimals with a sign above +0.004 dB: "+1.50 dB", "0.00 dB", "-3.00 dB".
juce::String formatGain (double db);

// Two decimals, no unit: "0.71".
juce::String formatQ (double q);

// A dynamic band's threshold, one decimal: "-30.0 dB".
juce::String formatThreshold (double db);

// A dynamic band's range, one decimal with a sign above +0.04 dB: "+6.0 dB", "0.0 dB", "-6.0 dB".
juce::String formatRange (double db);

// Attack and release, three significant digits in ms: "0.50 ms", "10.0 ms", "150 ms", "5000 ms".
juce::String formatTime (double ms);

// The nearest equal-tempered note and the offset in cents: "A4", "B5 +21c". Empty for a frequency
// that is not positive and finite.
juce::String noteName (double hz);

// Typed or pasted text read back as a knob value. Units and other letters are dropped; the result is
// finite and within limits, or empty when the text holds no digit (the knob then keeps its value).

// Hz; a "k" anywhere (either case, as in "2.5k" or "1 KHZ") multiplies by 1000; a minus sign is dropped.
std::optional<double> parseFrequency (const juce::String& text, juce::Range<double> limits);

// dB; a minus sign (hyphen or U+2212) before the first digit makes it negative.
std::optional<double> parseGain (const juce::String& text, juce::Range<double> limits);

// A minus sign is dropped.
std::optional<double> parseQ (const juce::String& text, juce::Range<double> limits);

// dB at or below 0: every threshold is, so "30" reads -30 dB as "-30" does.
std::optional<double> parseThreshold (const juce::String& text, juce::Range<double> limits);

// ms; "s" without an "m" before it reads seconds ("1.5 s" is 1500 ms); a minus sign is dropped.
std::optional<double> parseTime (const juce::String& text, juce::Range<double> limits);
} // namespace velqor
