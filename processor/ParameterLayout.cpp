#include "processor/ParameterLayout.h"

#include "processor/BandSettings.h"

juce::String bandParameterId (int band, const char* suffix)
{
    return "b" + juce::String (band) + suffix;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    const juce::StringArray shapeNames { "Bell", "Low Shelf", "High Shelf", "Low Cut", "High Cut", "Notch", "Band Pass", "Tilt Shelf" };
    const juce::StringArray placementNames { "Stereo", "Mid", "Side", "Left", "Right" };
    juce::StringArray slopeNames;
    for (auto slope : kSlopeChoicesDbPerOct)
        slopeNames.add (juce::String (slope) + " dB/oct");

    const auto flat = makeFlatBands();
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int b = 0; b < kNumBands; ++b)
    {
        // Bands 0..5 existed in the first release; the rest, and the structure switches, came with version 2.
        const int v = b < 6 ? 1 : 2;
        const auto name = [b] (const char* word) { return "Band " + juce::String (b + 1) + " " + word; };
        const auto id = [b] (const char* suffix, int hint) { return juce::ParameterID { bandParameterId (b, suffix), hint }; };

        juce::NormalisableRange<float> freqRange (20.0f, 20000.0f);
        freqRange.setSkewForCentre (1000.0f);
        juce::NormalisableRange<float> qRange (0.1f, 40.0f);
        qRange.setSkewForCentre (1.0f);

        layout.add (std::make_unique<juce::AudioParameterFloat> (id ("freq", v), name ("Frequency"), freqRange,
                                                                 static_cast<float> (flat[static_cast<size_t> (b)].freq),
                                                                 juce::AudioParameterFloatAttributes().withLabel ("Hz")));
        layout.add (std::make_unique<juce::AudioParameterFloat> (id ("gain", v), name ("Gain"),
                                                                 juce::NormalisableRange<float> (-24.0f, 24.0f, 0.01f), 0.0f,
                                                                 juce::AudioParameterFloatAttributes().withLabel ("dB")));
        layout.add (std::make_unique<juce::AudioParameterFloat> (id ("q", v), name ("Q"), qRange, 0.707f));
        layout.add (std::make_unique<juce::AudioParameterBool> (id ("on", v), name ("Enabled"), true));
        layout.add (std::make_unique<juce::AudioParameterBool> (id ("used", 2), name ("In use"), false));
        layout.add (std::make_unique<juce::AudioParameterChoice> (id ("type", 2), name ("Shape"), shapeNames, 0));
        layout.add (std::make_unique<juce::AudioParameterChoice> (id ("slope", 2), name ("Slope"), slopeNames, 1));
        layout.add (std::make_unique<juce::AudioParameterChoice> (id ("place", 2), name ("Stereo placement"), placementNames, 0));
    }

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "output", 1 }, "Output",
                                                             juce::NormalisableRange<float> (-24.0f, 12.0f, 0.01f), 0.0f));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 1 }, "Bypass", false));
    return layout;
}
