#pragma once

#include "CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The command line's input file, or its generated --signal (or the kind given), with its sample rate.
bool loadInputAudio (const CommandLine& cl, const juce::String& signalKind, juce::AudioBuffer<float>& audio,
                     double& sampleRate, juce::String& error);

// The instance's buses set for `channels` in and out, mono or stereo, and its side-chain (a second
// input bus) for that many channels, or disabled for none.
juce::AudioProcessor::BusesLayout layoutFor (const juce::AudioPluginInstance& instance, int channels, int sideChainChannels);

// Asks the instance for the layout above, then prepares it.
bool prepareForAudio (juce::AudioPluginInstance& instance, int channels, int sideChainChannels, double sampleRate, int blockSize,
                      juce::String& error);

// Renders the command line's input (or generated signal), with its --sidechain file on the side-chain
// input if given, through the instance into its --out WAV file.
bool renderToFile (juce::AudioPluginInstance& instance, const CommandLine& cl, juce::String& error);
