#include "HostedPlugin.h"

#include "ParameterText.h"

#include <iostream>

HostedPlugin loadPlugin (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error)
{
    HostedPlugin hosted;
    juce::VST3PluginFormat format;

    if (! bundle.exists())
    {
        error = "no such bundle: " + bundle.getFullPathName();
        return hosted;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return hosted;
    }

    hosted.description = *found.getFirst();
    hosted.instance = format.createInstanceFromDescription (hosted.description, sampleRate, blockSize, error);
    return hosted;
}

juce::AudioProcessorParameter* findParameterByName (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;
    return nullptr;
}

namespace
{
// A program change makes the plug-in set every band itself. It reports such changes through its
// audio processing, which the framework's VST3 host does not take into its own view of the
// parameters. Restoring the instance's own state makes the host read every value again.
void refreshHostView (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    instance.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}

// The framework's VST3 hosting also queues a program change for the plug-in's audio processing,
// where the plug-in would apply the program again at the first block, over every later --set.
// One block of silence delivers it now.
void deliverQueuedChanges (juce::AudioPluginInstance& instance, double sampleRate, int blockSize)
{
    instance.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> silence (juce::jmax (1, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), blockSize);
    silence.clear();
    juce::MidiBuffer midi;
    instance.processBlock (silence, midi);
    instance.releaseResources();
}
} // namespace

bool applyOptions (juce::AudioPluginInstance& instance, const CommandLine& cl, juce::String& error)
{
    if (cl.stateToLoad.has_value())
    {
        juce::MemoryBlock state;
        if (! cl.stateToLoad->loadFileAsData (state))
        {
            error = "cannot read state file " + cl.stateToLoad->getFullPathName();
            return false;
        }
        instance.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    }

    if (cl.program.has_value())
    {
        instance.setCurrentProgram (*cl.program);
        deliverQueuedChanges (instance, cl.sampleRate, cl.blockSize);
        refreshHostView (instance);
    }

    for (const auto& [name, text] : cl.settings)
    {
        auto* parameter = findParameterByName (instance, name);
        if (parameter == nullptr)
        {
            error = "no parameter named \"" + name + "\"";
            return false;
        }
        juce::String warning;
        const auto value = readParameterValue (*parameter, text, error, warning);
        if (! value.has_value())
            return false;
        if (warning.isNotEmpty())
            std::cerr << "velqor-host: warning: " << warning << "\n";
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (*value);
        parameter->endChangeGesture();
    }
    return true;
}
