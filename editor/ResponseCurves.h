#pragma once

#include "processor/BandSettings.h"
#include "processor/FilterDesign.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace velqor
{
namespace graph
{
// The levels the graph draws, one value per pixel column of the plot: each band's response and the
// two sums, from the same filter design the engine runs. Buffers are reused from one computation to
// the next.
struct ResponseCurves
{
    std::vector<double> frequencies;                     // evaluation frequency of each column
    std::vector<double> cosines, doubleCosines;          // cos w and cos 2w of each column's frequency
    std::array<std::vector<double>, kNumBands> bandDb;   // a band's level per column; empty when it is not drawn
    std::array<std::vector<double>, kNumBands> rangeDb;  // a dynamic band's level at set gain + range; empty for the others
    std::vector<double> solidSumDb;                      // bands on and reaching Stereo / Mid / Left
    std::vector<double> dashedSumDb;                     // bands on and reaching Stereo / Side / Right
    bool hasSideOrRightBand = false;                     // a drawn band is placed Side or Right
};

// One point per pixel column, both ends included, and never fewer than two.
int numCurvePoints (juce::Rectangle<float> plot) noexcept;

// Frequency of column j: logarithmic across the plot, kept below Nyquist.
double evaluationFrequency (juce::Rectangle<float> plot, int column, double sampleRate) noexcept;

// Fills curves for the bands at that rate. Bands that are out of use or carry non-finite values are
// left out; bands that are switched off get their own curve but add nothing to the sums.
void computeResponseCurves (const BandSnapshot& bands, juce::Rectangle<float> plot, double sampleRate, ResponseCurves& curves);

// A dynamic band's level per column with its gain moved offsetDb from the set gain: its set levels
// and a section of its own shape at that gain, as the engine runs it. Fills `levels` like
// `setLevels`, at the columns of `curves`. Cheap enough for every frame: the gain's sections are
// evaluated from the columns' cosines.
void offsetBandLevels (const BandSettings& band, double offsetDb, const ResponseCurves& curves, double sampleRate,
                       const std::vector<double>& setLevels, std::vector<double>& levels);
} // namespace graph
} // namespace velqor
