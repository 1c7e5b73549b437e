/*
 * Builds the host-facing parameter list and the names other code uses to find and show those
 * parameters. createParameterLayout adds parameters in a fixed order: a first pass gives each band
 * its eight basic and structure parameters, then "output" and "bypass" follow, then a second pass
 * gives each band its six dynamic parameters. bandParameterId is the single source of band IDs,
 * shared by the layout and the saved-state code. heldValue and normalisedFor convert between a
 * parameter's plain and normalised values. normalisedFor searches the floats next to the first
 * guess so that a value set through the range comes back exactly.
 */
#include "processor/ParameterLayout.h"

#include "processor/BandSettings.h"

#include <algorithm>
#include <cmath>

namespace velqor
{
// The suffix is chosen through paramIndex from kBandSuffixes, so the suffix table and BandParam
// must stay in the same order; band 3 with BandParam::gain gives "b3gain".
juce::String bandParameterId (int band, BandParam parameter)
{
    return "b" + juce::String (band) + kBandSuffixes[paramIndex (parameter)];
}

juce::StringArray bandChoiceNames (BandParam parameter)
{
    // The position of each text is the choice index stored in projects. convertLegacyBands stores
    // static_cast<int> of a FilterShape as the type, so the type list must follow FilterShape's
    // order. The detector default below likewise relies on the list following the order of
    // DynamicSettings::source.
    switch (parameter)
    {
        case BandParam::type:
            return { "Bell", "Low Shelf", "High Shelf", "Low Cut", "High Cut", "Notch", "Band Pass", "Tilt Shelf" };
        case BandParam::place:
            return { "Stereo", "Mid", "Side", "Left", "Right" };
        case BandParam::detector:
            return { "Own range", "Whole input", "Side-chain" };
        case BandParam::slope:
        {
            // One text per entry of kSlopeChoicesDbPerOct, in that array's order, so choice index
            // 1 (the default below) is the array's second entry.
            juce::StringArray names;
            for (auto slope : kSlopeChoicesDbPerOct)
                names.add (juce::String (slope) + " dB/oct");
            return names;
        }
        default:
            return {};
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    // Only each band's default frequency is taken from these flat bands; the other defaults are
    // fixed below.
    const auto flat = makeFlatBands();
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Bands are added one after another, each in BandParam order from freq to place: b0freq …
    // b0place, then b1freq, and so on.
    for (int b = 0; b < kNumBands; ++b)
    {
        // Bands 0..5 existed in the first release; the rest, and the structure switches, came with version 2.
        const int v = b < 6 ? 1 : 2;
        const auto name = [b] (const char* word) { return "Band " + juce::String (b + 1) + " " + word; };
        // The version hint is v only for the four basic parameters; the structure parameters
        // always get 2. Band 7 gets 2 for all eight, while band 0 gets 1 for freq, gain, q and on.
        const auto id = [b] (BandParam parameter, int hint) { return juce::ParameterID { bandParameterId (b, parameter), hint }; };

        juce::NormalisableRange<float> freqRange (static_cast<float> (kMinFrequencyHz), static_cast<float> (kMaxFrequencyHz));
        // Puts 1000 Hz at the middle of the normalised range; the Q range below puts 1.0 there.
        // Neither range has an interval, so both are continuous.
        freqRange.setSkewForCentre (1000.0f);
        juce::NormalisableRange<float> qRange (static_cast<float> (kMinQ), static_cast<float> (kMaxQ));
        qRange.setSkewForCentre (1.0f);

        layout.add (std::make_unique<juce::AudioParameterFloat> (id (BandParam::freq, v), name ("Frequency"), freqRange,
                                                                 static_cast<float> (flat[static_cast<size_t> (b)].freq),
                                                                 juce::AudioParameterFloatAttributes().withLabel ("Hz")));
        layout.add (std::make_unique<juce::AudioParameterFloat> (id (BandParam::gain, v), name ("Gain"),
                                                                 juce::NormalisableRange<float> (static_cast<float> (-kMaxGainDb), static_cast<float> (kMaxGainDb), 0.01f), 0.0f,
                                                                 juce::AudioParameterFloatAttributes().withLabel ("dB")));
        layout.add (std::make_unique<juce::AudioParameterFloat> (id (BandParam::q, v), name ("Q"), qRange, 0.707f));
        // A new band is switched on but not in use until "used" is set; legacy blocks get used = 1
        // from convertLegacyBands.
        layout.add (std::make_unique<juce::AudioParameterBool> (id (BandParam::on, v), name ("Enabled"), true));
        layout.add (std::make_unique<juce::AudioParameterBool> (id (BandParam::used, 2), name ("In use"), false));
        layout.add (std::make_unique<juce::AudioParameterChoice> (id (BandParam::type, 2), name ("Shape"), bandChoiceNames (BandParam::type), 0));
        layout.add (std::make_unique<juce::AudioParameterChoice> (id (BandParam::slope, 2), name ("Slope"), bandChoiceNames (BandParam::slope), 1));
        layout.add (std::make_unique<juce::AudioParameterChoice> (id (BandParam::place, 2), name ("Stereo placement"), bandChoiceNames (BandParam::place), 0));
    }

    // The global parameters come after all first-pass band parameters and keep hint 1.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "output", 1 }, "Output",
                                                             juce::NormalisableRange<float> (-24.0f, 12.0f, 0.01f), 0.0f));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 1 }, "Bypass", false));

    // The dynamic parts came with version 3, after every earlier parameter.
    const DynamicSettings off;
    for (int b = 0; b < kNumBands; ++b)
    {
        const auto name = [b] (const char* word) { return "Band " + juce::String (b + 1) + " " + word; };
        const auto id = [b] (BandParam parameter) { return juce::ParameterID { bandParameterId (b, parameter), 3 }; };
        const auto ms = juce::AudioParameterFloatAttributes().withLabel ("ms");
        const auto db = juce::AudioParameterFloatAttributes().withLabel ("dB");

        // Attack moves in 0.01 ms steps with 10 ms at mid-range; release moves in 0.1 ms steps
        // with 150 ms at mid-range.
        juce::NormalisableRange<float> attackRange (static_cast<float> (kMinAttackMs), static_cast<float> (kMaxAttackMs), 0.01f);
        attackRange.setSkewForCentre (10.0f);
        juce::NormalisableRange<float> releaseRange (static_cast<float> (kMinReleaseMs), static_cast<float> (kMaxReleaseMs), 0.1f);
        releaseRange.setSkewForCentre (150.0f);

        layout.add (std::make_unique<juce::AudioParameterBool> (id (BandParam::dynamic), name ("Dynamic"), off.on));
        layout.add (std::make_unique<juce::AudioParameterFloat> (id (BandParam::threshold), name ("Threshold"),
                                                                 juce::NormalisableRange<float> (static_cast<float> (kMinThresholdDb), static_cast<float> (kMaxThresholdDb), 0.01f),
                                                                 static_cast<float> (off.thresholdDb), db));
        layout.add (std::make_unique<juce::AudioParameterFloat> (id (BandParam::range), name ("Range"),
                                                                 juce::NormalisableRange<float> (static_cast<float> (-kMaxDynamicRangeDb), static_cast<float> (kMaxDynamicRangeDb), 0.01f),
                                                                 static_cast<float> (off.rangeDb), db));
        layout.add (std::make_unique<juce::AudioParameterFloat> (id (BandParam::attack), name ("Attack"), attackRange, static_cast<float> (off.attackMs), ms));
        layout.add (std::make_unique<juce::AudioParameterFloat> (id (BandParam::release), name ("Release"), releaseRange, static_cast<float> (off.releaseMs), ms));
        layout.add (std::make_unique<juce::AudioParameterChoice> (id (BandParam::detector), name ("Detector"), bandChoiceNames (BandParam::detector),
                                                                  static_cast<int> (off.source)));
    }
    return layout;
}

float heldValue (const juce::RangedAudioParameter& parameter)
{
    // A float parameter returns its stored plain value directly. Bool and choice parameters go
    // through convertFrom0to1.
    if (const auto* floatParameter = dynamic_cast<const juce::AudioParameterFloat*> (&parameter))
        return floatParameter->get();
    return parameter.convertFrom0to1 (parameter.getValue());
}

float normalisedFor (const juce::RangedAudioParameter& parameter, float plain)
{
    // Three steps on either side reach every value of the ranges here; eight leave room.
    constexpr int kSteps = 8;
    // The search starts at the direct conversion and widens by one float per step on each side,
    // trying the upper candidate first. Both candidates stay inside 0..1. If the guess maps back
    // one float off `plain`, the next float above or below the guess usually matches. When no
    // candidate matches after kSteps + 1 tries per side, the guess is returned unchanged.
    const float guess = parameter.convertTo0to1 (plain);
    float below = guess, above = guess;
    for (int step = 0; step <= kSteps; ++step)
    {
        if (parameter.convertFrom0to1 (above) == plain)
            return above;
        if (parameter.convertFrom0to1 (below) == plain)
            return below;
        above = std::min (std::nextafter (above, 2.0f), 1.0f);
        below = std::max (std::nextafter (below, -1.0f), 0.0f);
    }
    return guess;
}
} // namespace velqor
