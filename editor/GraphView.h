#pragma once

#include "editor/EditorModel.h"
#include "editor/FineDrag.h"
#include "editor/ResponseCurves.h"
#include "processor/BandSettings.h"
#include "processor/EditorSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velqor
{
class OtherTracks;
class SpectrumAnalyzer;

// The response graph: grid, spectrum, band areas, summed curves and nodes (GraphView.cpp), and the
// editing of bands with the mouse (GraphInteraction.cpp). It draws from the model's band snapshot
// and edits through the model. Message thread only.
class GraphView : public juce::Component,
                  public juce::SettableTooltipClient,
                  private EditorModel::Listener
{
public:
    GraphView (EditorModel&, const EditorSettings&, const SpectrumAnalyzer& pre, const SpectrumAnalyzer& post);
    ~GraphView() override;

    // Mouse editing, in GraphInteraction.cpp.
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The tick: repaints when the spectrum or the other tracks shown moved, or when a setting it
    // draws with (range, analyser mode, sample rate) changed; otherwise the graph repaints only for
    // the model's changes and the mouse. Returns whether it repainted.
    bool refresh (bool spectrumMoved, bool otherTracksMoved = false);

    // The other tracks to draw over the spectrum, with their masking (GraphOtherTracks.cpp); none
    // when null.
    void showOtherTracks (const OtherTracks* tracks) noexcept { otherTracks = tracks; }
    // What the pointer's place tells of masking: "Bass masks this track: ...", or empty.
    juce::String maskingHoverText() const;

    // A frame of the display rate: dynamic bands' live gains follow the processor's readings, and
    // the graph repaints if one moved. With no band dynamic it reads nothing. Returns whether it
    // repainted.
    bool followDynamics();
    // The gain offset the graph shows for band 0..11: 0 unless the band is dynamic and moving.
    float shownGainOffsetDb (int band) const noexcept { return liveOffsetDb[static_cast<size_t> (band)]; }

    // Geometry of the current plot; see GraphGeometry.h for the pure forms.
    juce::Rectangle<float> getPlotArea() const noexcept { return plotArea; }
    double displayRangeDb() const;
    // The rate curves and cut nodes are designed at (48 kHz until the host prepares the processor).
    double sampleRate() const;
    // False when the plot is too small to map pixels back to values: nothing is drawn or hit then.
    bool hasUsablePlot() const noexcept;
    float xForFrequency (double hz) const;
    double frequencyForX (float x) const;
    float yForDb (double db) const;
    double dbForY (float y) const;
    juce::Point<float> nodePosition (int band) const;
    float widthHandleX (int band, int side) const;

    // Brings the curve cache in line with the snapshot, plot, range and sample rate.
    void updateCurves();
    // How many times the curves were computed since construction.
    int getCurveComputationCount() const noexcept { return curveComputations; }
    void drawGrid (juce::Graphics&);

    // Mouse editing helpers, in GraphInteraction.cpp.
    int bandAt (juce::Point<float> position) const;
    void beginDrag (int band, bool widthMode);
    void endDrag();
    void showBandMenu (int band);
    void drawHoverInfo (juce::Graphics&);
    void drawOtherTracks (juce::Graphics&);
    void drawMaskingLabel (juce::Graphics&);

    int hoverBand = -1;
    int dragBand = -1;
    int dragHandleSide = 0;

private:
    EditorModel& model;
    const EditorSettings& settings;
    const SpectrumAnalyzer& preAnalyzer;
    const SpectrumAnalyzer& postAnalyzer;
    const OtherTracks* otherTracks = nullptr;
    // Each shown track's line as the outline that fills it: stroked again only when the track's
    // levels or the plot change, which is at the publishing rate, not on every frame.
    struct TrackLine
    {
        std::vector<float> db;
        juce::Rectangle<float> plot;
        float scale = 0.0f;
        juce::Path outline;
    };
    std::vector<TrackLine> otherTrackLines;
    juce::Path otherTrackLine; // kept between strokes for its storage
    juce::Rectangle<float> plotArea;

    // Interaction state.
    juce::Point<float> mouseDownPosition;
    juce::Point<float> lastMousePosition { -1.0f, -1.0f };
    double dragStartFreq = 0.0, dragStartGain = 0.0;
    FineDrag fineDrag;
    bool mouseInside = false;

    // The settings the last refresh saw.
    int drawnRange = -1, drawnMode = -1;
    double drawnRate = 0.0;
    float drawnSpectrumTop = 0.0f; // the highest point the spectrum reached
    juce::RectangleList<int> spectrumClip;

    // Curve cache and what it was computed from.
    BandSnapshot cachedBands {};
    juce::Rectangle<float> cachedPlotArea;
    double cachedRange = 0.0;
    double cachedSampleRate = 0.0;
    bool curvesValid = false;
    bool hasSideOrRightBand = false;
    int curveComputations = 0;
    graph::ResponseCurves curves;
    std::array<juce::Path, kNumBands> bandFillPaths;
    std::array<juce::Path, kNumBands> bandCurvePaths;
    // The area between a dynamic band's set curve and its curve at set gain + range.
    std::array<juce::Path, kNumBands> rangeFillPaths;
    // Outlines of the emphasised bands' curves, stroked when first drawn after a computation and
    // kept until the next one or a change of pixel scale.
    std::array<juce::Path, kNumBands> bandCurveOutlines;
    float bandOutlineScale = 0.0f;
    juce::Path solidSumPath, dashedSumPath;

    // The dynamic bands' live gains: which bands are dynamic now (bit b), the offsets shown, and
    // the curves at those gains, made again only when an offset or the curves change.
    std::uint32_t dynamicBands = 0;
    std::array<float, kNumBands> liveOffsetDb {};
    std::array<juce::Path, kNumBands> liveCurvePaths;
    int liveComputations = -1;
    bool livePathsValid = false;
    std::vector<double> liveLevels;

    // Outlines of the sums, made once per computation instead of stroking on every repaint. The
    // solid strokes follow the context's pixel scale, as the library's own stroking does.
    juce::Path dashedSumOutline, solidSumGlow, solidSumLine;
    float solidOutlineScale = 0.0f;

    // Drawing resources made once, or when the plot or the range changes, so that an ordinary
    // repaint redoes as little as the graphics library allows.
    struct LevelLine
    {
        double db;
        juce::String text;
    };
    std::vector<LevelLine> levelLines;
    double levelLinesRange = 0.0;

    // The backgrounds and the grid change only with the plot, the range or the pixel scale, so
    // they are drawn into this opaque image once and copied on each repaint: filling a gradient
    // over the whole plot is the costliest thing a frame would otherwise do.
    juce::Image backdrop;
    // The backdrop with the spectrum's gradient laid over the whole plot: the area under the post
    // spectrum is copied from it, which takes one pass where filling row after row in the
    // gradient's colours took a clip and a blend for each of them.
    juce::Image filledBackdrop;
    juce::Rectangle<float> backdropPlot;
    double backdropRange = 0.0;
    float backdropScale = 0.0f;
    juce::Path plotClip;

    // The band areas, sums, handles and nodes change far less often than the spectrum behind them:
    // they are drawn into this transparent image, and copied on each frame until what they show
    // (the curves, the emphasised and soloed bands, the plot, the pixel scale) changes.
    struct OverlayKey
    {
        int computations = -1, selected = -1, hover = -1, drag = -1, handleSide = 0, solo = -1;
        float scale = 0.0f;
        juce::Rectangle<float> plot;

        bool operator== (const OverlayKey& other) const noexcept
        {
            return computations == other.computations && selected == other.selected && hover == other.hover && drag == other.drag
                && handleSide == other.handleSide && solo == other.solo && scale == other.scale && plot == other.plot;
        }
    };
    juce::Image overlay;
    OverlayKey overlayKey;
    // The parts of the window the overlay's non-empty tiles cover: only they are blended on a frame.
    juce::RectangleList<int> overlayArea;
    // The same tiles in the overlay's own pixels, as the last build found them: all it holds, and
    // all the next build has to clear.
    std::vector<juce::Rectangle<int>> overlayTiles;
    // The spectra drawn over the backdrop, and their lines' rows in its pixels (SpectrumPixels.h).
    juce::Image spectrumFrame;
    std::vector<float> prePixelRows, postPixelRows;
    // The rows the spectrum's lines were at on the last refresh (post, pre) in that refresh's plot,
    // the same for this one, and the strips repaints asked for since the last paint.
    std::vector<float> shownPostRows, shownPreRows, nowPostRows, nowPreRows;
    juce::Rectangle<float> shownRowsPlot;
    std::vector<juce::Rectangle<int>> spectrumStrips;
    juce::ColourGradient backgroundGradient, spectrumGradient;
    const juce::Font gridFont, numberFont, legendFont, soloFont, headlineFont, hintFont;
    const std::array<juce::String, 10> frequencyTexts;
    const std::array<juce::String, kNumBands> numberTexts;
    const juce::String legendText, soloText, headlineText, hintText;

    void modelChanged (const ModelChange&) override;
    void drawBackground (juce::Graphics&);
    void drawBackdropAndSpectra (juce::Graphics&);
    void updateBackdrops (float scale);
    void drawOverlay (juce::Graphics&);
    void findOverlayArea (float scale);
    void clearOverlay();
    void drawOutline (juce::Graphics&);
    float spectrumTop() const;
    void drawBandAreas (juce::Graphics&);
    void drawSums (juce::Graphics&);
    void drawWidthHandles (juce::Graphics&);
    void drawNodes (juce::Graphics&);
    void findDynamicBands();
    void drawLiveGains (juce::Graphics&);
    void buildLiveCurves();
    void drawEmptyState (juce::Graphics&);
    void lineRows (const SpectrumAnalyzer&, bool shown, std::vector<float>& rows) const;
    bool repaintSpectrumStrips();
    bool paintsOnlyStrips (juce::Graphics&) const;
    void paintPlot (juce::Graphics&);
    // Appends a curve through the levels from column `first` to before `end`, one point per column.
    void buildLevelPath (juce::Path&, const std::vector<double>& levels, size_t first = 0, size_t end = SIZE_MAX);
    float curveY (double db) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphView)
};
} // namespace velqor
