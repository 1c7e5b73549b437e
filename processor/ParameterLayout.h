#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The 98 host parameters: eight per band for twelve bands, then "output" and "bypass".
// Their IDs, ranges and defaults are stored in hosts' projects and must never change.

inline constexpr int kParametersPerBand = 8;
inline constexpr std::array<const char*, kParametersPerBand> kBandSuffixes { "freq", "gain", "q", "on", "used", "type", "slope", "place" };

// Indices into kBandSuffixes, in the order the processor keeps the raw value pointers.
enum BandParameterIndex : int { kFreq, kGain, kQ, kOn, kUsed, kType, kSlope, kPlace };

// "b" + band number + suffix, for example "b0freq" or "b11place".
juce::String bandParameterId (int band, const char* suffix);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
