#pragma once

#include "processor/EQProcessor.h"
#include "processor/ParameterLayout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace velqor
{
// Saved-state blocks as a host sees them, and a processor's complete observable state.

inline juce::MemoryBlock saveState (EQProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline void loadState (EQProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

inline std::unique_ptr<juce::XmlElement> unpack (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

inline juce::MemoryBlock pack (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

inline juce::MemoryBlock pack (const juce::String& xmlText)
{
    const auto xml = juce::parseXML (xmlText);
    return xml != nullptr ? pack (*xml) : juce::MemoryBlock();
}

// Every parameter's plain value, by ID.
inline std::map<juce::String, float> parameterValues (const EQProcessor& processor)
{
    std::map<juce::String, float> values;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            values[ranged->paramID] = ranged->convertFrom0to1 (ranged->getValue());
    return values;
}

// The parameters whose values differ, as "id: a != b" lines; empty when all agree. Passing a plain
// value through a skewed range and back may move it by a few units in the last place.
inline std::string differingValues (const std::map<juce::String, float>& a, const std::map<juce::String, float>& b)
{
    const auto near = [] (float x, float y) { return std::abs (x - y) <= 2.0e-6f * std::max (1.0f, std::abs (y)); };
    std::string lines;
    for (const auto& [id, value] : a)
        if (b.count (id) == 0 || ! near (value, b.at (id)))
            lines += (id + ": " + juce::String (value) + " != " + (b.count (id) != 0 ? juce::String (b.at (id)) : "none") + "\n").toStdString();
    return lines;
}

// Every parameter's plain value exactly as the parameter holds it, and as the audio thread reads it, by ID.
inline std::map<juce::String, std::pair<float, float>> heldAndReadValues (EQProcessor& processor)
{
    std::map<juce::String, std::pair<float, float>> values;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            values[ranged->paramID] = { heldValue (*ranged), processor.parameterState().getRawParameterValue (ranged->paramID)->load() };
    return values;
}

inline float parameterValue (const EQProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.parameterState().getParameter (id);
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : -1.0e9f;
}

// What a load may change: the parameters, the preset, the editor settings and the solo.
struct ObservableState
{
    std::map<juce::String, float> parameters;
    int preset, uiWidth, uiHeight, analyzerMode, analyzerResolution, analyzerSpeed, displayRange, analyzerRate, solo;

    explicit ObservableState (const EQProcessor& p)
        : parameters (parameterValues (p)), preset (p.getCurrentPresetIndex()), uiWidth (p.editorSettings().uiWidth), uiHeight (p.editorSettings().uiHeight),
          analyzerMode (p.editorSettings().analyzerMode), analyzerResolution (p.editorSettings().analyzerResolution), analyzerSpeed (p.editorSettings().analyzerSpeed),
          displayRange (p.editorSettings().displayRange), analyzerRate (p.editorSettings().analyzerRate), solo (p.getSoloBand())
    {
    }

    bool operator== (const ObservableState& o) const
    {
        return parameters == o.parameters && preset == o.preset && uiWidth == o.uiWidth && uiHeight == o.uiHeight
            && analyzerMode == o.analyzerMode && analyzerResolution == o.analyzerResolution && analyzerSpeed == o.analyzerSpeed
            && displayRange == o.displayRange && analyzerRate == o.analyzerRate && solo == o.solo;
    }
};

// A processor away from every default: a preset, an edited band, other editor settings and a solo.
inline void moveAwayFromDefaults (EQProcessor& processor)
{
    processor.applyPreset (31);
    processor.setBandParameter (8, BandParam::gain, 7.5f);
    processor.setBandParameter (8, BandParam::used, 1.0f);
    processor.setBandParameter (9, BandParam::place, 3.0f);
    processor.editorSettings().uiWidth = 1500;
    processor.editorSettings().uiHeight = 900;
    processor.editorSettings().analyzerMode = 0;
    processor.editorSettings().analyzerResolution = 3;
    processor.editorSettings().analyzerSpeed = 2;
    processor.editorSettings().displayRange = 4;
    processor.editorSettings().analyzerRate = 2;
    processor.setSoloBand (2);
}
} // namespace velqor
