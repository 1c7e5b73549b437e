#include "processor/FilterDesign.h"
#include "processor/support/AudioRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

namespace velqor
{
// The expected values below come from the analog prototypes and their bilinear mapping (pole
// positions, Butterworth magnitude, bandwidth relations), not from the design formulas.

namespace
{
constexpr double pi = 3.141592653589793;
const double halfPowerDb = 10.0 * std::log10 (0.5); // -3.0103 dB

// Cascade level without the -180 dB floor, so deep stop bands can be measured.
double cascadeDb (const BandCascade& cascade, double f, double fs)
{
    double db = 0.0;
    for (int i = 0; i < cascade.numSections; ++i)
        db += toDb (std::abs (cascade.sections[static_cast<size_t> (i)].response (f, fs)));
    return db;
}

// Digital frequency of an analog frequency ratio around a bilinear-prewarped centre f.
double unwarp (double ratio, double f, double fs)
{
    return fs / pi * std::atan (ratio * std::tan (pi * f / fs));
}

// The analog band edges of a second-order resonance satisfy |1/W - W| = 1/Q, i.e. W = 2^(+-BW/2)
// with 1/Q = 2 sinh(ln2/2 * BW); they map to the digital domain through the prewarping.
std::pair<double, double> bandEdges (double f, double q, double fs)
{
    const double halfBandwidthOctaves = std::asinh (1.0 / (2.0 * q)) / std::log (2.0);
    return { unwarp (std::pow (2.0, -halfBandwidthOctaves), f, fs), unwarp (std::pow (2.0, halfBandwidthOctaves), f, fs) };
}

// The analog Q of a second-order section, recovered from its digital pole through the inverse
// bilinear transform s = (z - 1) / (z + 1).
double poleQ (const BiquadCoefficients& c)
{
    const std::complex<double> z = (-c.a1 + std::sqrt (std::complex<double> (c.a1 * c.a1 - 4.0 * c.a2))) / 2.0;
    const std::complex<double> s = (z - 1.0) / (z + 1.0);
    return std::abs (s) / (-2.0 * s.real());
}

bool sameCoefficients (const BiquadCoefficients& x, const BiquadCoefficients& y)
{
    return x.b0 == y.b0 && x.b1 == y.b1 && x.b2 == y.b2 && x.a1 == y.a1 && x.a2 == y.a2;
}

bool sameCascade (const BandCascade& x, const BandCascade& y)
{
    if (x.numSections != y.numSections)
        return false;
    for (size_t i = 0; i < x.sections.size(); ++i)
        if (! sameCoefficients (x.sections[i], y.sections[i]))
            return false;
    return true;
}

std::string shapeName (FilterShape shape)
{
    static const char* names[] { "Bell", "LowShelf", "HighShelf", "LowCut", "HighCut", "Notch", "BandPass", "TiltShelf" };
    return names[static_cast<int> (shape)];
}
} // namespace

TEST (FilterDesign, ResonantShapesMeetTheirCentreAndBandEdgeLevels)
{
    struct Case { FilterShape shape; double gain, q, freq, fs, centreDb, edgeDb; };
    const Case cases[] {
        { FilterShape::Bell, 12.0, 0.707, 1000.0, 48000.0, 12.0, 6.0 },
        { FilterShape::Bell, -18.0, 4.0, 250.0, 44100.0, -18.0, -9.0 },
        { FilterShape::Bell, 24.0, 0.3, 12000.0, 48000.0, 24.0, 12.0 },
        { FilterShape::Bell, -6.0, 20.0, 17000.0, 96000.0, -6.0, -3.0 },
        { FilterShape::BandPass, 0.0, 1.5, 800.0, 48000.0, 0.0, halfPowerDb },
        { FilterShape::BandPass, 0.0, 0.2, 5000.0, 44100.0, 0.0, halfPowerDb },
        { FilterShape::Notch, 0.0, 2.0, 3000.0, 48000.0, -180.0, halfPowerDb },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (shapeName (c.shape) + " at " + std::to_string (c.freq) + " Hz, Q " + std::to_string (c.q));
        const auto cascade = designBand (makeBand (c.shape, c.freq, c.gain, c.q), c.fs);
        ASSERT_EQ (cascade.numSections, 1);
        EXPECT_NEAR (bandMagnitudeDb (cascade, c.freq, c.fs), c.centreDb, 1e-9);

        const auto [lower, upper] = bandEdges (c.freq, c.q, c.fs);
        EXPECT_NEAR (bandMagnitudeDb (cascade, lower, c.fs), c.edgeDb, 1e-9);
        EXPECT_NEAR (bandMagnitudeDb (cascade, upper, c.fs), c.edgeDb, 1e-9);
    }
}

TEST (FilterDesign, ZeroGainBellIsFlat)
{
    const auto cascade = designBand (makeBand (FilterShape::Bell, 700.0, 0.0, 3.0), 48000.0);
    for (double f : { 20.0, 700.0, 9000.0, 23000.0 })
        EXPECT_NEAR (bandMagnitudeDb (cascade, f, 48000.0), 0.0, 1e-12) << f;
}

// The analog shelf prototypes, with W the frequency relative to the shelf frequency:
// low H(s) = A (s^2 + sqrt(A)/Q s + A) / (A s^2 + sqrt(A)/Q s + 1), high H(s) = A (A s^2 + sqrt(A)/Q s + 1) / (s^2 + sqrt(A)/Q s + A).
// The Q sets how steep the shelf is, so only levels away from DC, Nyquist and the shelf frequency depend on it.
double analogShelfDb (bool low, double gainDb, double q, double w)
{
    const double a = std::pow (10.0, gainDb / 40.0);
    const std::complex<double> s (0.0, w);
    const std::complex<double> lowShelfSide = s * s + std::sqrt (a) / q * s + a;
    const std::complex<double> otherSide = a * s * s + std::sqrt (a) / q * s + 1.0;
    return toDb (std::abs (a * (low ? lowShelfSide / otherSide : otherSide / lowShelfSide)));
}

TEST (FilterDesign, ShelvesFollowTheAnalogPrototype)
{
    struct Case { bool low; double gain, q, freq, fs; };
    const Case cases[] {
        { true, 9.0, 0.707, 200.0, 48000.0 },
        { true, -24.0, 2.0, 3000.0, 44100.0 },
        { true, 12.0, 0.3, 800.0, 48000.0 },
        { false, 15.0, 0.5, 6000.0, 48000.0 },
        { false, -30.0, 1.0, 400.0, 96000.0 },
        { false, 9.0, 4.0, 2000.0, 44100.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.low ? "low" : "high") + " shelf " + std::to_string (c.gain) + " dB, Q " + std::to_string (c.q));
        const auto section = designShelf (c.low, c.freq, c.gain, c.q, c.fs);
        const auto levelDb = [&] (double f) { return toDb (std::abs (section.response (f, c.fs))); };

        EXPECT_NEAR (levelDb (0.0), c.low ? c.gain : 0.0, 1e-9);
        EXPECT_NEAR (levelDb (c.fs / 2.0), c.low ? 0.0 : c.gain, 1e-9);
        EXPECT_NEAR (levelDb (c.freq), c.gain / 2.0, 1e-9);

        // An octave either side the level depends on Q; the bilinear transform prewarped at the
        // shelf frequency maps f to the analog W = tan(pi f / fs) / tan(pi f0 / fs) exactly.
        for (const double f : { c.freq / 2.0, c.freq * 2.0 })
        {
            const double w = std::tan (pi * f / c.fs) / std::tan (pi * c.freq / c.fs);
            EXPECT_NEAR (levelDb (f), analogShelfDb (c.low, c.gain, c.q, w), 1e-9) << f << " Hz";
        }
    }
}

TEST (FilterDesign, TiltPivotsAroundItsFrequency)
{
    const double fs = 96000.0;
    const auto settings = makeBand (FilterShape::TiltShelf, 1000.0, 12.0, 0.707);
    const auto cascade = designBand (settings, fs);

    ASSERT_EQ (cascade.numSections, 2);
    EXPECT_NEAR (bandMagnitudeDb (cascade, 10.0, fs), -6.0, 0.01);
    EXPECT_NEAR (bandMagnitudeDb (cascade, 1000.0, fs), 0.0, 1e-9);
    EXPECT_NEAR (bandMagnitudeDb (cascade, 40000.0, fs), 6.0, 0.01);

    // The low shelf carries the cut and the high shelf the boost, at the same frequency and Q.
    EXPECT_TRUE (sameCoefficients (cascade.sections[0], designShelf (true, 1000.0, -6.0, 0.707, fs)));
    EXPECT_TRUE (sameCoefficients (cascade.sections[1], designShelf (false, 1000.0, 6.0, 0.707, fs)));
}

// With Q = sqrt(0.5) every cut is a plain Butterworth filter: |H|^2 = 1 / (1 + (Wc/W)^2n) for a
// high-pass (low cut), with W = tan(pi f / fs) after the bilinear mapping.
TEST (FilterDesign, CutsAreButterworthWithTheirAsymptoticSlope)
{
    const double fs = 192000.0;
    for (const bool lowCut : { true, false })
    {
        for (const int slope : kSlopeChoicesDbPerOct)
        {
            SCOPED_TRACE (std::string (lowCut ? "low cut " : "high cut ") + std::to_string (slope) + " dB/oct");
            const int order = slope / 6;
            const double corner = lowCut ? 4000.0 : 50.0;
            const auto cascade = designBand (makeBand (lowCut ? FilterShape::LowCut : FilterShape::HighCut, corner, 0.0, std::sqrt (0.5), slope), fs);

            EXPECT_NEAR (bandMagnitudeDb (cascade, corner, fs), halfPowerDb, 1e-9);

            for (double f : { 20.0, 300.0, 2000.0, 3900.0, 4100.0, 12000.0, 60000.0 })
            {
                const double ratio = std::tan (pi * corner / fs) / std::tan (pi * f / fs);
                const double expected = -10.0 * std::log10 (1.0 + std::pow (lowCut ? ratio : 1.0 / ratio, 2 * order));
                EXPECT_NEAR (cascadeDb (cascade, f, fs), expected, 1e-7) << f << " Hz";
            }

            // An octave deep in the stop band, where the curve has become a straight line.
            const double below = lowCut ? 100.0 : 1000.0;
            const double rise = cascadeDb (cascade, 2.0 * below, fs) - cascadeDb (cascade, below, fs);
            EXPECT_NEAR (rise, (lowCut ? 1.0 : -1.0) * 20.0 * std::log10 (2.0) * order, 0.05);
        }
    }
}

TEST (FilterDesign, CutSectionsHaveTheButterworthPoleQs)
{
    constexpr double firstOrder = 0.0;
    struct Case { int slope; double q; std::vector<double> sectionQs; };
    const Case cases[] {
        { 6, 0.707, { firstOrder } },
        { 12, std::sqrt (0.5), { 0.7071 } },
        { 18, std::sqrt (0.5), { firstOrder, 1.0 } },
        { 24, std::sqrt (0.5), { 0.5412, 1.3066 } },
        { 36, std::sqrt (0.5), { 0.5176, 0.7071, 1.9319 } },
        { 48, std::sqrt (0.5), { 0.5098, 0.6013, 0.9000, 2.5629 } },
        // The band's Q scales only the last, sharpest section, which never exceeds 10.
        { 48, 0.707, { 0.5098, 0.6013, 0.9000, 2.5625 } },
        { 24, 2.0 * std::sqrt (0.5), { 0.5412, 2.6131 } },
        { 12, 20.0, { 10.0 } },
        { 48, 20.0, { 0.5098, 0.6013, 0.9000, 10.0 } },
        // Slopes that are not offered are bounded to orders 1..8.
        { 0, 0.707, { firstOrder } },
        { 100, std::sqrt (0.5), { 0.5098, 0.6013, 0.9000, 2.5629 } },
    };

    for (const bool lowCut : { true, false })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (lowCut ? "low cut " : "high cut ") + std::to_string (c.slope) + " dB/oct, Q " + std::to_string (c.q));
            const auto cascade = designBand (makeBand (lowCut ? FilterShape::LowCut : FilterShape::HighCut, 1000.0, 0.0, c.q, c.slope), 48000.0);
            ASSERT_EQ (cascade.numSections, static_cast<int> (c.sectionQs.size()));

            for (size_t i = 0; i < c.sectionQs.size(); ++i)
            {
                const auto& section = cascade.sections[i];
                if (c.sectionQs[i] == firstOrder)
                {
                    EXPECT_EQ (section.a2, 0.0);
                    EXPECT_EQ (section.b2, 0.0);
                }
                else
                {
                    EXPECT_NEAR (poleQ (section), c.sectionQs[i], 6e-5) << "section " << i;
                }
            }

            for (size_t i = c.sectionQs.size(); i < cascade.sections.size(); ++i)
                EXPECT_TRUE (sameCoefficients (cascade.sections[i], BiquadCoefficients {})) << "unused section " << i;
        }
    }
}

TEST (FilterDesign, FirstOrderCutIgnoresQ)
{
    for (const auto shape : { FilterShape::LowCut, FilterShape::HighCut })
    {
        const auto reference = designBand (makeBand (shape, 300.0, 0.0, 0.707, 6), 48000.0);
        for (double q : { 0.1, 2.0, 40.0 })
            EXPECT_TRUE (sameCascade (designBand (makeBand (shape, 300.0, 0.0, q, 6), 48000.0), reference)) << shapeName (shape) << " Q " << q;
    }
}

TEST (FilterDesign, OutOfRangeSettingsDesignAtTheirBounds)
{
    struct Case { const char* what; BandSettings given, equivalent; double fs; };
    const Case cases[] {
        { "frequency above 0.45 fs at 44.1 kHz", makeBand (FilterShape::Bell, 20000.0, 6.0, 1.0), makeBand (FilterShape::Bell, 19845.0, 6.0, 1.0), 44100.0 },
        { "frequency above 0.45 fs at 48 kHz", makeBand (FilterShape::HighCut, 23000.0, 0.0, 1.0, 48), makeBand (FilterShape::HighCut, 21600.0, 0.0, 1.0, 48), 48000.0 },
        { "frequency below 10 Hz", makeBand (FilterShape::Bell, 5.0, 6.0, 1.0), makeBand (FilterShape::Bell, 10.0, 6.0, 1.0), 48000.0 },
        { "gain above 30 dB", makeBand (FilterShape::Bell, 1000.0, 36.0, 1.0), makeBand (FilterShape::Bell, 1000.0, 30.0, 1.0), 48000.0 },
        { "gain below -30 dB", makeBand (FilterShape::TiltShelf, 1000.0, -45.0, 1.0), makeBand (FilterShape::TiltShelf, 1000.0, -30.0, 1.0), 48000.0 },
        { "Q below 0.05", makeBand (FilterShape::Bell, 1000.0, 6.0, 0.01), makeBand (FilterShape::Bell, 1000.0, 6.0, 0.05), 48000.0 },
        { "Q above 50", makeBand (FilterShape::Notch, 1000.0, 0.0, 80.0), makeBand (FilterShape::Notch, 1000.0, 0.0, 50.0), 48000.0 },
        { "Q above 50 on a low cut", makeBand (FilterShape::LowCut, 100.0, 0.0, 80.0, 6), makeBand (FilterShape::LowCut, 100.0, 0.0, 50.0, 6), 48000.0 },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (sameCascade (designBand (c.given, c.fs), designBand (c.equivalent, c.fs))) << c.what;

    // The bounded frequency is where the bell actually peaks.
    const auto bounded = designBand (makeBand (FilterShape::Bell, 20000.0, 6.0, 1.0), 44100.0);
    EXPECT_NEAR (bandMagnitudeDb (bounded, 19845.0, 44100.0), 6.0, 1e-9);
}

TEST (FilterDesign, NotchCentreIsFlooredAt180Db)
{
    for (double fs : { 44100.0, 48000.0 })
    {
        const auto cascade = designBand (makeBand (FilterShape::Notch, 1000.0, 0.0, 5.0), fs);
        const double db = bandMagnitudeDb (cascade, 1000.0, fs);
        EXPECT_TRUE (std::isfinite (db));
        EXPECT_DOUBLE_EQ (db, -180.0);
    }
}

TEST (FilterDesign, UnusedBandsAndUnknownShapesDesignToNothing)
{
    for (int shape = 0; shape < kNumShapes; ++shape)
    {
        auto settings = makeBand (static_cast<FilterShape> (shape), 1000.0, 12.0, 2.0, 48);
        settings.used = false;
        const auto cascade = designBand (settings, 48000.0);
        EXPECT_EQ (cascade.numSections, 0) << shapeName (static_cast<FilterShape> (shape));
        EXPECT_TRUE (sameCascade (cascade, BandCascade {}));
        EXPECT_EQ (bandMagnitudeDb (cascade, 1000.0, 48000.0), 0.0);
    }

    for (int type : { -1, 8, 100 })
    {
        auto settings = makeBand (FilterShape::Bell, 1000.0, 12.0, 1.0);
        settings.type = static_cast<FilterShape> (type);
        EXPECT_EQ (designBand (settings, 48000.0).numSections, 0) << "type " << type;
    }
}

TEST (FilterDesign, SwitchedOffBandStillDesigns)
{
    for (int shape = 0; shape < kNumShapes; ++shape)
    {
        auto settings = makeBand (static_cast<FilterShape> (shape), 2000.0, -9.0, 1.5, 36);
        const auto on = designBand (settings, 48000.0);
        settings.on = false;
        EXPECT_GT (on.numSections, 0);
        EXPECT_TRUE (sameCascade (designBand (settings, 48000.0), on)) << shapeName (static_cast<FilterShape> (shape));
    }
}

// Settings that are not numbers (a host may send NaN as a normalised value) or a sample rate that
// is not positive must not produce coefficients that would poison the running filters.
TEST (FilterDesign, NonNumericInputGivesAFlatDesign)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { const char* what; BandSettings settings; double fs; };
    const Case cases[] {
        { "NaN frequency", makeBand (FilterShape::Bell, nan, 6.0, 1.0), 48000.0 },
        { "NaN gain", makeBand (FilterShape::LowShelf, 100.0, nan, 1.0), 48000.0 },
        { "NaN Q", makeBand (FilterShape::LowCut, 100.0, 0.0, nan, 48), 48000.0 },
        { "zero sample rate", makeBand (FilterShape::HighCut, 100.0, 0.0, 1.0, 18), 0.0 },
        { "NaN sample rate", makeBand (FilterShape::Notch, 100.0, 0.0, 1.0), nan },
    };

    for (const auto& c : cases)
    {
        const auto cascade = designBand (c.settings, c.fs);
        for (int i = 0; i < cascade.numSections; ++i)
            EXPECT_TRUE (sameCoefficients (cascade.sections[static_cast<size_t> (i)], BiquadCoefficients {})) << c.what;
    }

    EXPECT_TRUE (sameCoefficients (designShelf (true, nan, 6.0, 1.0, 48000.0), BiquadCoefficients {}));
    EXPECT_TRUE (sameCoefficients (designShelf (false, 100.0, 6.0, 1.0, 0.0), BiquadCoefficients {}));
    EXPECT_TRUE (sameCoefficients (designBandPass (100.0, nan, 48000.0), BiquadCoefficients {}));

    const auto tilt = designBand (makeBand (FilterShape::TiltShelf, nan, 6.0, 1.0), 48000.0);
    EXPECT_EQ (bandMagnitudeDb (tilt, 1000.0, 48000.0), 0.0);
}

// response() must be what the section does to audio: the DTFT of the impulse response of the
// difference equation (transposed direct form II) at arbitrary frequencies.
TEST (FilterDesign, ResponseMatchesTheDifferenceEquation)
{
    const double fs = 48000.0;
    struct Case { const char* what; BiquadCoefficients section; };
    const Case cases[] {
        { "bell", designBand (makeBand (FilterShape::Bell, 1200.0, 9.0, 2.0), fs).sections[0] },
        { "high shelf", designShelf (false, 5000.0, -12.0, 0.8, fs) },
        { "band pass", designBandPass (300.0, 1.0, fs) },
        { "first-order low cut", designBand (makeBand (FilterShape::LowCut, 500.0, 0.0, 0.707, 6), fs).sections[0] },
        { "resonant high cut", designBand (makeBand (FilterShape::HighCut, 8000.0, 0.0, 4.0, 12), fs).sections[0] },
    };

    for (const auto& c : cases)
    {
        std::vector<double> impulse (1 << 15);
        double z1 = 0.0, z2 = 0.0;
        for (size_t n = 0; n < impulse.size(); ++n)
        {
            const double x = n == 0 ? 1.0 : 0.0;
            const double y = c.section.b0 * x + z1;
            z1 = c.section.b1 * x - c.section.a1 * y + z2;
            z2 = c.section.b2 * x - c.section.a2 * y;
            impulse[n] = y;
        }

        for (double f : { 37.0, 300.0, 1234.5, 8000.0, 17000.0, 23900.0 })
        {
            std::complex<double> dtft;
            for (size_t n = 0; n < impulse.size(); ++n)
                dtft += impulse[n] * std::polar (1.0, -2.0 * pi * f * static_cast<double> (n) / fs);

            const auto response = c.section.response (f, fs);
            EXPECT_NEAR (response.real(), dtft.real(), 1e-9) << c.what << " at " << f << " Hz";
            EXPECT_NEAR (response.imag(), dtft.imag(), 1e-9) << c.what << " at " << f << " Hz";
        }
    }
}

// The ringing a band is said to have is what its impulse response does: once ringing (from 5 ms
// on), the response falls by 60 dB in about that time, and not much sooner.
TEST (FilterDesign, RingingMatchesTheImpulseResponse)
{
    constexpr double rate = 48000.0;
    const BandSettings cases[] {
        makeBand (FilterShape::Bell, 20.0, 12.0, 40.0),       makeBand (FilterShape::Bell, 20.0, -12.0, 40.0),
        makeBand (FilterShape::Notch, 50.0, 0.0, 10.0),       makeBand (FilterShape::BandPass, 100.0, 0.0, 5.0),
        makeBand (FilterShape::LowCut, 30.0, 0.0, 0.707, 48), makeBand (FilterShape::LowShelf, 40.0, 9.0, 2.0),
    };
    for (const auto& band : cases)
    {
        SCOPED_TRACE (testing::Message() << "shape " << static_cast<int> (band.type) << " at " << band.freq << " Hz, Q " << band.q);
        const auto cascade = designBand (band, rate);
        const double said = ringingSeconds (cascade, rate);

        std::array<double, 4> z1 {}, z2 {};
        std::vector<double> response;
        for (int n = 0; n < static_cast<int> (12.0 * rate); ++n)
        {
            double x = n == 0 ? 1.0 : 0.0;
            for (size_t s = 0; s < static_cast<size_t> (cascade.numSections); ++s)
            {
                const auto& c = cascade.sections[s];
                const double y = c.b0 * x + z1[s];
                z1[s] = c.b1 * x + z2[s] - c.a1 * y;
                z2[s] = c.b2 * x - c.a2 * y;
                x = y;
            }
            response.push_back (std::abs (x));
        }

        const auto start = static_cast<size_t> (0.005 * rate);
        const auto window = static_cast<size_t> (0.05 * rate);
        const double level = *std::max_element (response.begin() + static_cast<std::ptrdiff_t> (start),
                                                response.begin() + static_cast<std::ptrdiff_t> (start + window));
        size_t lastLoud = start;
        for (size_t n = start; n < response.size(); ++n)
            if (response[n] > 0.001 * level)
                lastLoud = n;

        const double heard = static_cast<double> (lastLoud - start) / rate;
        EXPECT_GE (said, heard * 0.9);
        EXPECT_LE (said, heard * 1.3 + 0.02);
    }
}

TEST (FilterDesign, TheTailIsTheSlowestSoundingBandBounded)
{
    constexpr double rate = 48000.0;
    const auto slowBell = makeBand (FilterShape::Bell, 20.0, 6.0, 40.0);
    const double slow = ringingSeconds (designBand (slowBell, rate), rate);
    EXPECT_GT (slow, 3.5);
    EXPECT_LT (slow, 8.0);

    auto bands = makeFlatBands();
    EXPECT_EQ (tailSeconds (bands, rate), 0.0) << "no band in use";

    bands[3] = makeBand (FilterShape::Bell, 2000.0, 6.0, 1.0);
    bands[7] = slowBell;
    EXPECT_DOUBLE_EQ (tailSeconds (bands, rate), slow);

    bands[7].on = false;
    EXPECT_LT (tailSeconds (bands, rate), 0.05) << "a band switched off does not ring";

    bands[7] = makeBand (FilterShape::BandPass, 10.0, 0.0, 500.0);
    EXPECT_EQ (tailSeconds (bands, rate), kMaxTailSeconds);

    // A deep cut rings briefly; made dynamic with a range that boosts, its gain section rings as a boost does.
    bands[7] = makeBand (FilterShape::Bell, 30.0, -24.0, 20.0);
    const double cut = tailSeconds (bands, rate);
    bands[7].dynamic = { true, -30.0, 24.0, 10.0, 150.0, DynamicSource::OwnRange };
    const auto boost = makeBand (FilterShape::Bell, 30.0, 24.0, 20.0);
    EXPECT_DOUBLE_EQ (tailSeconds (bands, rate), ringingSeconds (designBand (boost, rate), rate));
    EXPECT_GT (tailSeconds (bands, rate), 2.0 * cut);
}
} // namespace velqor
