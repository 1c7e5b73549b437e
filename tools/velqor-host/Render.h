#pragma once

#include "CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The command line's input file, or its generated --signal (or the kind given), with its sample rate.
bool loadInputAudio (const CommandLine& cl, const juce::String& signalKind, juce::AudioBuffer<float>& audio,
                     double& sampleRate, juce::String& error);

// Asks the instance for a mono or stereo layout to suit the channels, then prepares it.
bool prepareForAudio (juce::AudioPluginInstance& instance, int channels, double sampleRate, int blockSize, juce::String& error);

// Renders the command line's input (or generated signal) through the instance into its --out WAV file.
bool renderToFile (juce::AudioPluginInstance& instance, const CommandLine& cl, juce::String& error);
