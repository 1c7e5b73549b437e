#pragma once

#include "processor/BandControl.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The 98 host parameters: eight per band for twelve bands, then "output" and "bypass".
// Their IDs, ranges and defaults are stored in hosts' projects and must never change.

// The IDs' suffixes, in BandParam order.
inline constexpr std::array<const char*, kParametersPerBand> kBandSuffixes { "freq", "gain", "q", "on", "used", "type", "slope", "place" };

// "b" + band number + suffix, for example "b0freq" or "b11place".
juce::String bandParameterId (int band, BandParam);

// The texts of a band's choice parameter (type, slope or place), as the host shows them; empty
// for the others.
juce::StringArray bandChoiceNames (BandParam);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
