#include "HostedPlugin.h"

#include "ParameterText.h"

#include <algorithm>
#include <iostream>
#include <utility>
#include <vector>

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

// The plug-in keeps its editor's settings as attributes of its own state, which the framework's
// VST3 hosting keeps as the component state inside its own: the state is written back with the
// attributes changed, as a project saved with those settings would restore them.
bool setStateAttributes (juce::AudioPluginInstance& instance, const std::vector<std::pair<juce::String, int>>& attributes,
                         juce::String& error)
{
    juce::MemoryBlock hostState, componentState;
    instance.getStateInformation (hostState);
    const auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    auto* component = host != nullptr ? host->getChildByName ("IComponent") : nullptr;
    const auto own = component != nullptr && componentState.fromBase64Encoding (component->getAllSubText())
                         ? juce::AudioProcessor::getXmlFromBinary (componentState.getData(), static_cast<int> (componentState.getSize()))
                         : nullptr;
    if (own == nullptr)
    {
        error = "the plug-in's state cannot be read";
        return false;
    }

    for (const auto& [name, value] : attributes)
    {
        if (! own->hasAttribute (name))
        {
            error = "the plug-in's state has no \"" + name + "\" setting";
            return false;
        }
        own->setAttribute (name, value);
    }

    // The framework's own data follows the plug-in's block (a header, the text and its NUL) and is kept.
    const auto ownSize = std::min (componentState.getSize(), 8 + size_t { juce::ByteOrder::littleEndianInt (componentState.begin() + 4) } + 1);
    juce::MemoryBlock newComponentState;
    juce::AudioProcessor::copyXmlToBinary (*own, newComponentState);
    newComponentState.append (componentState.begin() + ownSize, componentState.getSize() - ownSize);

    component->deleteAllTextElements();
    component->addTextElement (newComponentState.toBase64Encoding());
    juce::AudioProcessor::copyXmlToBinary (*host, hostState);
    instance.setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
    return true;
}
} // namespace

bool applyOptions (juce::AudioPluginInstance& instance, const CommandLine& cl, juce::String& error)
{
    if (cl.trackName.has_value() || cl.trackColour.has_value())
    {
        juce::AudioProcessor::TrackProperties track;
        track.name = cl.trackName.value_or (juce::String());
        track.colour = cl.trackColour.value_or (juce::Colour());
        instance.updateTrackProperties (track);
    }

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

    std::vector<std::pair<juce::String, int>> attributes;
    if (cl.analyserMode.has_value())
        attributes.emplace_back ("analyzer", *cl.analyserMode);
    if (cl.analyserResolution.has_value())
        attributes.emplace_back ("resolution", *cl.analyserResolution);
    if (cl.analyserRate.has_value())
        attributes.emplace_back ("fps", *cl.analyserRate);
    if (! attributes.empty() && ! setStateAttributes (instance, attributes, error))
        return false;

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
