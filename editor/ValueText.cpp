#include "editor/ValueText.h"

juce::String formatFrequency (double) { return {}; }
juce::String formatGain (double) { return {}; }
juce::String noteName (double) { return {}; }
