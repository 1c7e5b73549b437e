#pragma once

#include "processor/BandControl.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace velqor
{
// The 170 host parameters: eight per band for twelve bands, then "output" and "bypass", then the
// dynamic part's six per band. Their IDs, ranges and defaults are stored in hosts' projects and
// must never change.

// The IDs' suffixes, in BandParam order.
inline constexpr std::array<const char*, kParametersPerBand> kBandSuffixes { "freq", "gain", "q", "on", "used", "type", "slope", "place",
                                                                            "dyn", "thresh", "range", "attack", "release", "detector" };

// "b" + band number + suffix, for example "b0freq" or "b11place".
juce::String bandParameterId (int band, BandParam);

// The texts of a band's choice parameter (type, slope, place or detector), as the host shows them; empty
// for the others.
juce::StringArray bandChoiceNames (BandParam);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The plain value a parameter holds. A float parameter's own value: its normalised value taken
// back to plain units can differ from it in the last place.
float heldValue (const juce::RangedAudioParameter&);

// The normalised value that makes the parameter hold `plain` exactly. A skewed range does not
// take every value there and back unchanged, but one of the normalised values next to the
// plain value's normalised form does for any value a parameter was given through its range; for
// other values that form itself.
float normalisedFor (const juce::RangedAudioParameter&, float plain);
} // namespace velqor
