#pragma once

#include "processor/BandSettings.h"

#include <array>
#include <cstddef>
#include <vector>

namespace juce
{
class RangedAudioParameter;
}

namespace velqor
{
class EditHistory;

// The fourteen parameters of a band: the eight of its filter, then the six of its dynamic part.
// The host's list holds the filters' eight of every band, then "output" and "bypass", then the
// dynamic six of every band, so that projects saved before the dynamic part keep every index.
enum class BandParam : int { freq, gain, q, on, used, type, slope, place, dynamic, threshold, range, attack, release, detector };
inline constexpr int kParametersPerBand = 14;
inline constexpr int kFilterParametersPerBand = 8;
inline constexpr int kDynamicParametersPerBand = kParametersPerBand - kFilterParametersPerBand;
inline constexpr int kOutputParameterIndex = kNumBands * kFilterParametersPerBand;
inline constexpr int kBypassParameterIndex = kOutputParameterIndex + 1;
inline constexpr int kFirstDynamicParameterIndex = kBypassParameterIndex + 1;
inline constexpr int kNumParameters = kFirstDynamicParameterIndex + kNumBands * kDynamicParametersPerBand;

inline constexpr std::size_t paramIndex (BandParam p) noexcept { return static_cast<std::size_t> (p); }

// A band parameter's index among the host's parameters.
inline constexpr int hostParameterIndex (int band, BandParam p) noexcept
{
    const int i = static_cast<int> (p);
    return i < kFilterParametersPerBand ? band * kFilterParametersPerBand + i
                                        : kFirstDynamicParameterIndex + band * kDynamicParametersPerBand + (i - kFilterParametersPerBand);
}

// Which band and parameter a host index names; false for "output", "bypass" and indices out of range.
inline constexpr bool bandParameterAt (int index, int& band, BandParam& p) noexcept
{
    if (index >= 0 && index < kOutputParameterIndex)
    {
        band = index / kFilterParametersPerBand;
        p = static_cast<BandParam> (index % kFilterParametersPerBand);
        return true;
    }
    if (index >= kFirstDynamicParameterIndex && index < kNumParameters)
    {
        const int d = index - kFirstDynamicParameterIndex;
        band = d / kDynamicParametersPerBand;
        p = static_cast<BandParam> (kFilterParametersPerBand + d % kDynamicParametersPerBand);
        return true;
    }
    return false;
}

// What a dynamic band's detector heard and where its gain is, as the audio thread last left them.
struct DynamicReading
{
    bool active = false;        // the band follows its detector
    float levelDb = -120.0f;    // the detected level
    float gainOffsetDb = 0.0f;  // how far the band's gain is from its set gain now
};

// A band's plain parameter values, in BandParam order.
using BandValues = std::array<float, kParametersPerBand>;

// A complete setting as A/B compares them: every band's values and the output, in plain units
// exactly as the parameters hold them, and the factory preset it came from (-1: none).
struct Setting
{
    std::array<BandValues, kNumBands> bands {};
    float outputDb = 0.0f;
    int preset = -1;

    bool operator== (const Setting& other) const noexcept
    {
        return bands == other.bands && outputDb == other.outputDb && preset == other.preset;
    }
    bool operator!= (const Setting& other) const noexcept { return ! operator== (other); }
};

// Which of A and B is live in the parameters, and the other one, which the processor keeps.
struct Comparison
{
    bool bLive = false;
    Setting other;

    bool operator== (const Comparison& c) const noexcept { return bLive == c.bLive && other == c.other; }
    bool operator!= (const Comparison& c) const noexcept { return ! operator== (c); }
};

// What an edit may change besides parameter values: the preset the live setting came from and the
// comparison.
struct ProgramState
{
    int preset = -1;
    Comparison comparison;

    bool operator== (const ProgramState& s) const noexcept { return preset == s.preset && comparison == s.comparison; }
    bool operator!= (const ProgramState& s) const noexcept { return ! operator== (s); }
};

// A parameter, by its index among the host's parameters, and a plain value for it.
struct ParameterValue
{
    int parameter;
    float value;
};

// Told of each host gesture the plug-in begins or ends on the message thread, except those of a
// host program change or a state load, with the plain value the parameter holds at that moment.
class GestureObserver
{
public:
    virtual ~GestureObserver() = default;
    virtual void gestureBegan (int parameter, float value) = 0;
    virtual void gestureEnded (int parameter, float value) = 0;
};

// The processor as the editor's model sees it: the bands, the band operations and single values by
// typed index, each written through the host parameters so the host records it. Message thread.
class BandControl
{
public:
    virtual ~BandControl() = default;

    virtual BandSnapshot getBandSettings() const noexcept = 0;

    // The first free slot takes the band, in use and on; -1 when all twelve are in use.
    virtual int addBand (FilterShape, double freq, double gain, double q) = 0;
    // Takes the band out of use and ends its solo.
    virtual void removeBand (int band) = 0;

    // One value as one complete host gesture.
    virtual void setBandParameter (int band, BandParam, float plainValue) = 0;
    // A gesture held open over many writes (a drag): begin, write as often as needed, end.
    virtual void beginBandGesture (int band, BandParam) = 0;
    virtual void writeBandParameter (int band, BandParam, float plainValue) = 0;
    virtual void endBandGesture (int band, BandParam) = 0;
    // For controls that bind to a parameter themselves.
    virtual juce::RangedAudioParameter& bandParameter (int band, BandParam) = 0;

    // The band auditioned on its own, -1 for none.
    virtual int getSoloBand() const noexcept = 0;
    virtual void setSoloBand (int band) = 0;

    // The factory preset last applied, -1 for none; applying one (-1: Flat) tells the host.
    virtual int getCurrentPresetIndex() const noexcept = 0;
    virtual void applyPresetFromEditor (int index) = 0;

    // A/B: the live one becomes the other one and the other one is written into the parameters,
    // as a program is; or the other one becomes a copy of the live one.
    virtual void switchSetting() = 0;
    virtual void copyLiveToOther() = 0;
    virtual ProgramState getProgramState() const = 0;
    // Puts back the preset and the comparison as they were; the parameters are left alone.
    virtual void setProgramState (const ProgramState&) = 0;

    // The window's undo history, kept here so that it outlives a closed window, and what feeds
    // it: one observer of the gestures at a time (nullptr for none), the count of the host's
    // program changes and state loads so far, which end the history, and a step's values put
    // back, each exactly and as one host gesture, a band's in an order the audio thread can follow.
    virtual EditHistory& editHistory() noexcept = 0;
    virtual void setGestureObserver (GestureObserver*) = 0;
    virtual int hostChangeCount() const noexcept = 0;
    virtual void restoreValues (const std::vector<ParameterValue>&) = 0;

    // The rate the processor runs at, 0 before the host prepares it.
    virtual double processingRate() const noexcept = 0;

    // A band's dynamic part as the audio thread last left it; inactive for a band out of range.
    virtual DynamicReading dynamicReading (int band) const noexcept = 0;
};
} // namespace velqor
