#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// Reads a --set value text for a hosted parameter into its normalised value. A choice or switch
// takes one of its value names (any letter case) or an index; any other parameter takes a number,
// optionally followed by its unit. A number outside the range is clamped, with `warning` saying
// so. Text that does not read gives nothing, with `error` naming the parameter and the accepted
// forms: a typo in a batch job must not become a plausible default.
std::optional<float> readParameterValue (juce::AudioProcessorParameter& parameter, const juce::String& text,
                                         juce::String& error, juce::String& warning);
