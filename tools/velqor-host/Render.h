#pragma once

#include "CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Renders the command line's input (or generated signal) through the instance into its --out WAV file.
bool renderToFile (juce::AudioPluginInstance& instance, const CommandLine& cl, juce::String& error);
