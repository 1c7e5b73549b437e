/*
 * Stands in for the processor behind the band interface, so component tests can hand the editor
 * bands, a solo, a preset, a rate and dynamic readings set directly on public fields. Parameter
 * writes land straight in the snapshot with no gestures or host involvement. Preset and A/B calls
 * only move the preset index and comparison flags. Any path that asks for a real host parameter
 * throws, so such a path surfaces as a failing test.
 */
#pragma once

#include "processor/BandControl.h"
#include "processor/EditHistory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <stdexcept>

namespace velqor
{
// A processor face over a plain band snapshot that a test writes directly: bands with values no
// host parameter could hold (NaN, infinity), a solo and a rate of its choosing. The component
// tests' model reads it as it would read the processor.
struct FakeBandControl : BandControl
{
    // Every band read goes through this copy, so a test can put values here that no host parameter
    // range would allow.
    BandSnapshot bands = makeFlatBands();
    int solo = -1;
    int preset = -1;
    Comparison comparison;
    double rate = 48000.0;
    // Each band's reading starts value-initialized until a test fills it.
    std::array<DynamicReading, kNumBands> readings {};
    mutable int readingLookups = 0; // how often the editor asked for a reading
    EditHistory history;

    BandSnapshot getBandSettings() const noexcept override { return bands; }

    // The new band goes into the first slot whose used flag is off, reset to default settings
    // before the shape and values are set. The return is that slot's index, or -1 when all
    // kNumBands slots are in use.
    int addBand (FilterShape shape, double freq, double gain, double q) override
    {
        for (int b = 0; b < kNumBands; ++b)
        {
            auto& band = bands[static_cast<size_t> (b)];
            if (band.used)
                continue;
            band = BandSettings {};
            band.type = shape;
            band.freq = freq;
            band.gain = gain;
            band.q = q;
            return b;
        }
        return -1;
    }

    // Only the used flag is cleared, so the old values remain in the slot until addBand resets
    // them.
    void removeBand (int band) override { bands[static_cast<size_t> (band)].used = false; }

    // Writes go to the snapshot at once, with no gesture and no history entry, so gesture begin
    // and end calls have nothing to do.
    void setBandParameter (int band, BandParam parameter, float plainValue) override { writeBandParameter (band, parameter, plainValue); }
    void beginBandGesture (int, BandParam) override {}
    void endBandGesture (int, BandParam) override {}

    void writeBandParameter (int band, BandParam parameter, float plainValue) override
    {
        auto& b = bands[static_cast<size_t> (band)];
        switch (parameter)
        {
            case BandParam::freq: b.freq = plainValue; break;
            case BandParam::gain: b.gain = plainValue; break;
            case BandParam::q: b.q = plainValue; break;
            // Switch-like parameters count as on above 0.5, the midpoint of a 0 or 1 plain value.
            case BandParam::on: b.on = plainValue > 0.5f; break;
            case BandParam::used: b.used = plainValue > 0.5f; break;
            case BandParam::type: b.type = static_cast<FilterShape> (static_cast<int> (plainValue)); break;
            // The slope value is truncated to an index into the slope choices, not stored as
            // decibels.
            case BandParam::slope: b.slopeDbPerOct = kSlopeChoicesDbPerOct[static_cast<size_t> (plainValue)]; break;
            case BandParam::place: b.place = static_cast<StereoPlacement> (static_cast<int> (plainValue)); break;
            case BandParam::dynamic: b.dynamic.on = plainValue > 0.5f; break;
            case BandParam::threshold: b.dynamic.thresholdDb = plainValue; break;
            case BandParam::range: b.dynamic.rangeDb = plainValue; break;
            case BandParam::attack: b.dynamic.attackMs = plainValue; break;
            case BandParam::release: b.dynamic.releaseMs = plainValue; break;
            case BandParam::detector: b.dynamic.source = static_cast<DynamicSource> (static_cast<int> (plainValue)); break;
        }
    }

    juce::RangedAudioParameter& bandParameter (int, BandParam) override
    {
        // Throwing makes any editor code that reaches for a host parameter fail the test instead
        // of quietly working on the fake.
        throw std::logic_error ("the fake has no host parameters");
    }

    int getSoloBand() const noexcept override { return solo; }
    void setSoloBand (int band) override { solo = band; }
    int getCurrentPresetIndex() const noexcept override { return preset; }
    void applyPresetFromEditor (int index) override { preset = index; }
    // A/B switching only flips which side is live, and copying carries only the preset index
    // across.
    void switchSetting() override { comparison.bLive = ! comparison.bLive; }
    void copyLiveToOther() override { comparison.other.preset = preset; }
    ProgramState getProgramState() const override { return { preset, comparison }; }
    void setProgramState (const ProgramState& state) override
    {
        preset = state.preset;
        comparison = state.comparison;
    }
    EditHistory& editHistory() noexcept override { return history; }
    void setGestureObserver (GestureObserver*) override {}
    int hostChangeCount() const noexcept override { return 0; }
    void restoreValues (const std::vector<ParameterValue>&) override {}
    double processingRate() const noexcept override { return rate; }
    DynamicReading dynamicReading (int band) const noexcept override
    {
        // Counted even through a const call, since the field is mutable. A band index outside the
        // range gets an empty reading instead of an out-of-bounds read.
        ++readingLookups;
        return juce::isPositiveAndBelow (band, kNumBands) ? readings[static_cast<size_t> (band)] : DynamicReading {};
    }
};
} // namespace velqor
