#pragma once

#include "processor/BandControl.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace velqor
{
// The saved block is the parameter tree as XML (root "VELQOR", one "PARAM" child per parameter)
// packed with copyXmlToBinary, plus root attributes for what is not a parameter and a
// "COMPARISON" child for the A/B setting that is not live. These are its pure parts; EQProcessor
// puts them together.

// The last applied preset and the editor settings of EQProcessor, kept as root attributes.
struct StoredSettings
{
    int preset, uiWidth, uiHeight, analyzerMode, analyzerResolution, analyzerSpeed, displayRange, analyzerRate;
};

// Blocks without a "version", or below this one, come from the six-band layout.
inline constexpr int kStateVersion = 2;

// Unpacks a block written by copyXmlToBinary into a tree whose root has type `rootType`. Returns
// an invalid tree for anything else, and also for text that could drive the XML reader into
// unbounded recursion, expansion or work (invalid UTF-8, DTDs, CDATA, named entities other than
// the five predefined ones, more nesting, elements or attributes than a block of ours ever holds)
// and for an element naming one property twice, which would be read from the first and saved
// from the last.
juce::ValueTree readStateTree (const void* data, int sizeInBytes, const juce::Identifier& rootType);

// A number as stored in a block: integer or decimal text, optionally signed, with an optional
// exponent and surrounding spaces, or a numeric var. Anything else, and anything not finite,
// gives nothing.
std::optional<double> readFiniteNumber (const juce::var& value);

// The same, for a parameter's value: also nothing when a float cannot hold it.
std::optional<float> readParameterValue (const juce::var& value);

// Sets the nine root attributes in their order: "preset", "version", "uiW", "uiH", "analyzer",
// "resolution", "speed", "range", "fps" (the analyser's display rate). Attributes already present
// keep their place. Earlier releases keep an attribute they do not know in the parameter tree,
// unread, so they still load a block that carries "fps".
void writeStoredSettings (juce::ValueTree& state, const StoredSettings& settings);

// Reads the settings, each limited to its range. A missing or unreadable setting keeps its value
// in `current`, except the preset, which then reads as -1, and a missing display rate, which reads
// as the default: a block without one comes from a release that had no choice of rate.
StoredSettings readStoredSettings (const juce::ValueTree& state, const StoredSettings& current);

// Removes the settings' attributes except "preset", which stays with the parameter state.
void removeStoredSettings (juce::ValueTree& state);

// Adds the comparison as a "COMPARISON" child: "live" (1 when B is live), the other setting's
// "preset", and its values under their parameters' IDs. Readers that know no comparison pass over
// the child: it names no parameter.
void writeComparison (juce::ValueTree& state, const Comparison&);

// Takes every "COMPARISON" child out of the tree, so that none reaches the parameter tree, and
// returns the first one (an invalid tree when there is none).
juce::ValueTree takeComparison (juce::ValueTree& state);

// Reads a comparison child, each value limited to its parameter's range. A value it lacks or that
// does not read comes from `live`, the preset reads as -1 then; without a child, A is live and B
// is the same as A.
Comparison readComparison (const juce::ValueTree& comparison, const juce::AudioProcessorValueTreeState& parameters, const Setting& live);

bool isLegacyState (const juce::ValueTree& state);

// Turns a six-band block into the present layout: bands 0..5 used, with their fixed shapes,
// 12 dB/oct and Stereo. Their frequencies, gains, Q values and switches stay as stored.
void convertLegacyBands (juce::ValueTree& state);

// Removes every child that names a parameter but carries no usable "value", so that neither the
// parameter tree's own listener nor anything else can put it into the parameter.
void removeUnreadableParameterValues (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters);

// Adds a child with the present value for every parameter the tree does not mention. The
// parameter tree would otherwise reset those parameters to their defaults.
void addUnmentionedParameters (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters);
} // namespace velqor
