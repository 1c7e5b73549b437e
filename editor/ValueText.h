#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Value texts of the graph and the band panel, and the reading of typed values. Pure functions.

// Three significant digits: "56.8 Hz", "440 Hz", "1.23 kHz", "12.3 kHz".
juce::String formatFrequency (double hz);

// Two decimals with a sign above +0.004 dB: "+1.50 dB", "0.00 dB", "-3.00 dB".
juce::String formatGain (double db);

// The nearest equal-tempered note and the offset in cents: "A4", "B5 +21c".
juce::String noteName (double hz);
