#pragma once

#include "processor/BandSettings.h"

#include <array>
#include <cstddef>

namespace juce
{
class RangedAudioParameter;
}

// The eight parameters of a band, in the order they are declared and stored.
enum class BandParam : int { freq, gain, q, on, used, type, slope, place };
inline constexpr int kParametersPerBand = 8;

inline constexpr std::size_t paramIndex (BandParam p) noexcept { return static_cast<std::size_t> (p); }

// A band's plain parameter values, in BandParam order.
using BandValues = std::array<float, kParametersPerBand>;

// The processor as the editor's model sees it: the bands, the band operations and single values by
// typed index, each written through the host parameters so the host records it. Message thread.
class BandControl
{
public:
    virtual ~BandControl() = default;

    virtual BandSnapshot getBandSettings() const noexcept = 0;

    // The first free slot takes the band, in use and on; -1 when all twelve are in use.
    virtual int addBand (int shape, double freq, double gain, double q) = 0;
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

    // The rate the processor runs at, 0 before the host prepares it.
    virtual double processingRate() const noexcept = 0;
};
