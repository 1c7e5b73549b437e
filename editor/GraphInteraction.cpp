#include "editor/GraphView.h"

#include "editor/BandMenu.h"
#include "editor/EQEditor.h"
#include "editor/NodeEditing.h"
#include "editor/ValueText.h"
#include "processor/EQProcessor.h"
#include "processor/ParameterLayout.h"
#include "theme/Fonts.h"
#include "theme/Palette.h"

namespace
{
juce::RangedAudioParameter* bandParameter (EQProcessor& processor, int band, const char* suffix)
{
    return processor.parameters.getParameter (bandParameterId (band, suffix));
}

// Writes a plain value inside a gesture the caller holds open. A value that is not finite (from a
// degenerate plot or a host that sent NaN) is never written.
void writeBandParameter (EQProcessor& processor, int band, const char* suffix, double value)
{
    if (! std::isfinite (value))
        return;

    if (auto* parameter = bandParameter (processor, band, suffix))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (value)));
}

void changeGesture (EQProcessor& processor, int band, const char* suffix, bool starting)
{
    if (auto* parameter = bandParameter (processor, band, suffix))
    {
        if (starting)
            parameter->beginChangeGesture();
        else
            parameter->endChangeGesture();
    }
}

const BandSettings& snapshotBand (const EQEditor& editor, int band)
{
    return editor.bandSnapshot[static_cast<size_t> (band)];
}

BandSettings liveBand (const EQEditor& editor, int band)
{
    return editor.processor.getBandSettings()[static_cast<size_t> (band)];
}

bool isUsedBand (const EQEditor& editor, int band)
{
    return band >= 0 && band < kNumBands && snapshotBand (editor, band).used;
}

// Side (-1 lower, +1 upper) of the selected band's width handle under the position, or 0.
int widthHandleAt (const GraphView& graph, const EQEditor& editor, juce::Point<float> position)
{
    const auto selected = editor.selectedBand;
    if (! graph.hasUsablePlot() || ! isUsedBand (editor, selected) || ! eqgraph::shapeHasWidthHandles (snapshotBand (editor, selected).type))
        return 0;

    const auto node = graph.nodePosition (selected);
    for (const auto side : { -1, 1 })
        if (std::abs (position.x - graph.widthHandleX (selected, side)) < 6.0f && std::abs (position.y - node.y) < 8.0f)
            return side;
    return 0;
}
} // namespace

int GraphView::bandAt (juce::Point<float> position) const
{
    auto best = 13.0f;
    auto result = -1;
    if (! hasUsablePlot())
        return result;

    for (int b = 0; b < kNumBands; ++b)
    {
        if (! snapshotBand (owner, b).used)
            continue;

        // The selected node keeps the pointer against a slightly nearer node of a lower band.
        const auto d = position.getDistanceFrom (nodePosition (b));
        if (d < best || (b == owner.selectedBand && d < best + 3.0f))
        {
            result = b;
            best = d;
        }
    }
    return result;
}

void GraphView::beginDrag (int band, bool widthMode)
{
    // A drag that never saw its release (a lost mouse-up) must not leave its gestures open.
    endDrag();

    auto& processor = owner.processor;
    dragBand = band;
    if (widthMode)
    {
        changeGesture (processor, band, "q", true);
    }
    else
    {
        changeGesture (processor, band, "freq", true);
        changeGesture (processor, band, "gain", true);
        dragHandleSide = 0;
    }
}

void GraphView::endDrag()
{
    if (dragBand < 0)
        return;

    auto& processor = owner.processor;
    if (dragHandleSide != 0)
    {
        changeGesture (processor, dragBand, "q", false);
    }
    else
    {
        changeGesture (processor, dragBand, "freq", false);
        changeGesture (processor, dragBand, "gain", false);
    }
    dragBand = -1;
    dragHandleSide = 0;
}

void GraphView::mouseMove (const juce::MouseEvent& e)
{
    lastMousePosition = e.position;
    mouseInside = true;

    const auto h = bandAt (e.position);
    const auto selected = owner.selectedBand;
    if (! isUsedBand (owner, selected) || h >= 0 || ! eqgraph::shapeHasWidthHandles (snapshotBand (owner, selected).type))
    {
        hoverBand = h;
        setMouseCursor (h >= 0 ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::CrosshairCursor);
    }
    else
    {
        hoverBand = -1;
        setMouseCursor (widthHandleAt (*this, owner, e.position) != 0 ? juce::MouseCursor::LeftRightResizeCursor
                                                                      : juce::MouseCursor::CrosshairCursor);
    }
    repaint();
}

void GraphView::mouseExit (const juce::MouseEvent&)
{
    mouseInside = false;
    hoverBand = -1;
    repaint();
}

void GraphView::mouseDown (const juce::MouseEvent& e)
{
    mouseDownPosition = e.position;
    fineDrag.start (e.position);
    const auto h = bandAt (e.position);

    if (e.mods.isRightButtonDown())
    {
        if (h >= 0)
        {
            owner.selectBand (h);
            showBandMenu (h);
        }
        return;
    }

    if (h >= 0)
    {
        owner.selectBand (h);
        const auto live = liveBand (owner, h);
        if (e.mods.isAltDown())
        {
            owner.processor.setBandParameter (h, "on", live.on ? 0.0f : 1.0f);
            return;
        }

        dragStartFreq = live.freq;
        dragStartGain = live.gain;
        beginDrag (h, false);
        return;
    }

    if (const auto side = widthHandleAt (*this, owner, e.position); side != 0)
    {
        const auto selected = owner.selectedBand;
        endDrag();
        dragHandleSide = side;
        beginDrag (selected, true);
        return;
    }

    // Clicking empty space deselects; the second press of a double-click does not, so the band a
    // double-click adds stays selected.
    if (e.getNumberOfClicks() == 1)
        owner.selectBand (-1);
}

void GraphView::mouseDrag (const juce::MouseEvent& e)
{
    lastMousePosition = e.position;
    if (dragBand < 0 || ! hasUsablePlot())
        return;

    auto& processor = owner.processor;
    const auto live = liveBand (owner, dragBand);
    const auto position = fineDrag.follow (e.position, e.mods.isShiftDown());

    if (dragHandleSide != 0)
    {
        writeBandParameter (processor, dragBand, "q", widthDragQ (frequencyForX (position.x), live.freq));
    }
    else
    {
        const auto delta = position - mouseDownPosition;
        const auto freq = frequencyForX (xForFrequency (dragStartFreq) + delta.x);
        writeBandParameter (processor, dragBand, "freq", std::clamp (freq, eqgraph::kLowestFrequency, eqgraph::kHighestFrequency));

        if (shapeUsesGain (live.type))
        {
            const auto gain = dbForY (yForDb (dragStartGain) + delta.y);
            writeBandParameter (processor, dragBand, "gain", std::clamp (gain, -kMaxGainDb, kMaxGainDb));
        }
    }
    repaint();
}

void GraphView::mouseUp (const juce::MouseEvent&)
{
    endDrag();
    repaint();
}

void GraphView::mouseDoubleClick (const juce::MouseEvent& e)
{
    endDrag();
    auto& processor = owner.processor;

    if (const auto h = bandAt (e.position); h >= 0)
    {
        processor.removeBand (h);
        if (processor.soloBand.load() >= 0)
            processor.soloBand.exchange (-1);
        owner.selectedBand = -1;
        owner.bandPanel.refresh();
    }
    else if (hasUsablePlot())
    {
        const auto freq = frequencyForX (e.position.x);
        const auto gain = std::clamp (dbForY (e.position.y), -kMaxGainDb, kMaxGainDb);
        if (std::isfinite (freq) && std::isfinite (gain))
        {
            const auto kind = newBandKindAt (freq);
            if (const auto index = processor.addBand (static_cast<int> (kind.shape), freq, gain, kind.q); index >= 0)
            {
                // Drawn and hit-tested at once, not only after the next refresh.
                owner.bandSnapshot = processor.getBandSettings();
                owner.selectBand (index);
            }
        }
    }
    repaint();
}

void GraphView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // During a drag the band's gestures are open; a wheel edit would nest a second one.
    if (dragBand >= 0)
        return;

    auto band = bandAt (e.position);
    if (band < 0)
        band = owner.selectedBand;
    if (! isUsedBand (owner, band))
        return;

    auto& processor = owner.processor;
    const auto q = wheelQ (liveBand (owner, band).q, wheel.deltaY, e.mods.isShiftDown());
    if (std::isfinite (q))
    {
        changeGesture (processor, band, "q", true);
        writeBandParameter (processor, band, "q", q);
        changeGesture (processor, band, "q", false);
    }
    owner.selectBand (band);
    repaint();
}

void GraphView::showBandMenu (int band)
{
    auto menu = createBandMenu (owner.processor, band);
    // Popup menus take their look from the menu itself, not from the component that opens them.
    menu.setLookAndFeel (&owner.theme);

    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [graph = juce::Component::SafePointer<GraphView> (this), band] (int result)
                        {
                            if (graph != nullptr)
                                applyBandMenuResult (graph->owner, band, result);
                        });
}

void GraphView::drawHoverInfo (juce::Graphics& g)
{
    const auto band = dragBand >= 0 ? dragBand : hoverBand;

    if (isUsedBand (owner, band))
    {
        const auto& settings = snapshotBand (owner, band);
        const auto lines = hoverInfoLines (settings, bandChoiceNames (owner.processor, "place"));
        const auto node = nodePosition (band);
        const auto colour = eqtheme::kBandColours[static_cast<size_t> (band)];

        constexpr float width = 150.0f, lineHeight = 18.0f;
        const auto height = static_cast<float> (lines.size()) * lineHeight + 10.0f;
        auto left = node.x + 16.0f;
        if (left + width > plotArea.getRight() - 4.0f)
            left = node.x - 16.0f - width;
        auto top = node.y - height - 10.0f;
        if (top < plotArea.getY() + 4.0f)
            top = node.y + 14.0f;

        const juce::Rectangle<float> box (left, top, width, height);
        g.setColour (eqtheme::panel.withAlpha (0.92f));
        g.fillRoundedRectangle (box, 7.0f);
        g.setColour (colour.withAlpha (0.8f));
        g.drawRoundedRectangle (box, 7.0f, 1.0f);

        g.setFont (eqtheme::displayFont (13.5f));
        for (int i = 0; i < lines.size(); ++i)
        {
            g.setColour (i == 0 ? eqtheme::text : eqtheme::textDim);
            g.drawText (lines[i], juce::Rectangle<float> (left + 10.0f, top + 5.0f + lineHeight * static_cast<float> (i), 130.0f, lineHeight),
                        juce::Justification::centredLeft, true);
        }
        return;
    }

    if (! mouseInside || ! hasUsablePlot() || ! plotArea.contains (lastMousePosition))
        return;

    const auto freq = frequencyForX (lastMousePosition.x);
    const juce::String gap ("   ");
    g.setFont (eqtheme::displayFont (12.5f));
    g.setColour (eqtheme::textDim);
    g.drawText (formatFrequency (freq) + gap + noteName (freq) + gap + formatGain (dbForY (lastMousePosition.y)),
                juce::Rectangle<float> (plotArea.getX() + 12.0f, plotArea.getY() + 8.0f, std::max (0.0f, plotArea.getWidth() - 24.0f),
                                        std::min (16.0f, std::max (0.0f, plotArea.getHeight() - 16.0f))),
                juce::Justification::centredLeft, true);
}
