#pragma once

#include "CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// One instance of a VST3 plug-in loaded from a bundle, as a DAW creates it.
struct HostedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// Loads the first plug-in class of the bundle. On failure returns an empty instance and fills `error`.
HostedPlugin loadPlugin (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error);

// Applies the command line's state file, program, analyser settings and parameter settings, in that order.
bool applyOptions (juce::AudioPluginInstance& instance, const CommandLine& cl, juce::String& error);

juce::AudioProcessorParameter* findParameterByName (juce::AudioPluginInstance& instance, const juce::String& name);
