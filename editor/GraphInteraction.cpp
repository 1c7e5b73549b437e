/*
 * Handles the pointer over the response graph. Hit tests find the node, or the selected band's
 * width handle, under the pointer. A press on either opens host gestures through beginDrag, and
 * each drag writes frequency and gain, or Q, inside them until endDrag closes the same set.
 * dragBand and dragHandleSide record what is open, so beginDrag and endDrag stay paired through
 * them. Alt-click toggles a band, right-click opens its menu, double-click adds or removes a band,
 * the wheel sets Q, and drawHoverInfo shows the hovered band's values or the pointer's frequency,
 * note and level.
 */
#include "editor/GraphView.h"

#include "editor/BandMenu.h"
#include "editor/NodeEditing.h"
#include "editor/ValueText.h"
#include "processor/ParameterLayout.h"
#include "theme/Fonts.h"
#include "theme/Palette.h"

namespace velqor
{
namespace
{
// Writes a plain value inside a gesture the caller holds open. A value that is not finite (from a
// degenerate plot or a host that sent NaN) is never written.
void writeBandParameter (BandControl& control, int band, BandParam parameter, double value)
{
    if (std::isfinite (value))
        control.writeBandParameter (band, parameter, static_cast<float> (value));
}

void changeGesture (BandControl& control, int band, BandParam parameter, bool starting)
{
    if (starting)
        control.beginBandGesture (band, parameter);
    else
        control.endBandGesture (band, parameter);
}

// Reads the band from the control's current settings rather than from model.band; the drag writes
// through that same control.
BandSettings liveBand (EditorModel& model, int band)
{
    return model.control().getBandSettings()[static_cast<size_t> (band)];
}

// Side (-1 lower, +1 upper) of the selected band's width handle under the position, or 0.
int widthHandleAt (const GraphView& graph, const EditorModel& model, juce::Point<float> position)
{
    const auto selected = model.selectedBand();
    if (! graph.hasUsablePlot() || ! model.isUsed (selected) || ! graph::shapeHasWidthHandles (model.band (selected).type))
        return 0;

    const auto node = graph.nodePosition (selected);
    // A hit lies within 6 px across of a handle's x and within 8 px of the node's height; the
    // lower handle is tried first.
    for (const auto side : { -1, 1 })
        if (std::abs (position.x - graph.widthHandleX (selected, side)) < 6.0f && std::abs (position.y - node.y) < 8.0f)
            return side;
    return 0;
}
} // namespace

int GraphView::bandAt (juce::Point<float> position) const
{
    // A node counts as hit within 13 px of the pointer; with none that close, the result stays -1.
    auto best = 13.0f;
    auto result = -1;
    if (! hasUsablePlot())
        return result;

    for (int b = 0; b < kNumBands; ++b)
    {
        if (! model.band (b).used)
            continue;

        // The selected node keeps the pointer against a slightly nearer node of a lower band.
        const auto d = position.getDistanceFrom (nodePosition (b));
        // Bands are tried in index order, so the selected band's 3 px allowance only wins over
        // lower bands. A band 0 node at 12 px and a selected band 2 node at 14 px give 2, since 14
        // < 12 + 3.
        if (d < best || (b == model.selectedBand() && d < best + 3.0f))
        {
            result = b;
            best = d;
        }
    }
    return result;
}

// widthMode opens only the Q gesture and keeps dragHandleSide as the caller set it. Otherwise
// frequency and gain are opened and the side is cleared, because endDrag picks which gestures to
// close from that side.
void GraphView::beginDrag (int band, bool widthMode)
{
    // A drag that never saw its release (a lost mouse-up) must not leave its gestures open.
    endDrag();

    auto& control = model.control();
    dragBand = band;
    if (widthMode)
    {
        changeGesture (control, band, BandParam::q, true);
    }
    else
    {
        changeGesture (control, band, BandParam::freq, true);
        changeGesture (control, band, BandParam::gain, true);
        dragHandleSide = 0;
    }
}

void GraphView::endDrag()
{
    // With no drag open there is nothing to close, which lets beginDrag call this unconditionally.
    if (dragBand < 0)
        return;

    auto& control = model.control();
    // Closes the same set beginDrag opened: Q for a handle drag, frequency and gain for a node
    // drag.
    if (dragHandleSide != 0)
    {
        changeGesture (control, dragBand, BandParam::q, false);
    }
    else
    {
        changeGesture (control, dragBand, BandParam::freq, false);
        changeGesture (control, dragBand, BandParam::gain, false);
    }
    dragBand = -1;
    dragHandleSide = 0;
}

void GraphView::mouseMove (const juce::MouseEvent& e)
{
    // The last position feeds the pointer readout and the masking label drawn in drawHoverInfo.
    lastMousePosition = e.position;
    mouseInside = true;

    const auto h = bandAt (e.position);
    const auto selected = model.selectedBand();
    // A node under the pointer outranks a width handle. Handles are looked for only when no node
    // is hit and the selected band is used and has handles.
    if (! model.isUsed (selected) || h >= 0 || ! graph::shapeHasWidthHandles (model.band (selected).type))
    {
        hoverBand = h;
        setMouseCursor (h >= 0 ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::CrosshairCursor);
    }
    else
    {
        hoverBand = -1;
        setMouseCursor (widthHandleAt (*this, model, e.position) != 0 ? juce::MouseCursor::LeftRightResizeCursor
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
    // The press position is the origin of every later drag offset and of the fine-drag tracker.
    fineDrag.start (e.position);
    const auto h = bandAt (e.position);

    // A right-click on a node selects it and opens its menu; anywhere else it does nothing, and it
    // never starts a drag.
    if (e.mods.isRightButtonDown())
    {
        if (h >= 0)
        {
            model.selectBand (h);
            showBandMenu (h);
        }
        return;
    }

    if (h >= 0)
    {
        model.selectBand (h);
        const auto live = liveBand (model, h);
        // Alt-click flips the band's on state from its live value and returns without opening any
        // gesture.
        if (e.mods.isAltDown())
        {
            model.setBandValue (h, BandParam::on, live.on ? 0.0f : 1.0f);
            return;
        }

        // The band's values at the press. A drag adds its pixel offset to their positions rather
        // than following the pointer, so grabbing a node off-centre does not make it jump.
        dragStartFreq = live.freq;
        dragStartGain = live.gain;
        beginDrag (h, false);
        return;
    }

    if (const auto side = widthHandleAt (*this, model, e.position); side != 0)
    {
        const auto selected = model.selectedBand();
        // endDrag runs before the side is set, because it clears dragHandleSide. beginDrag's own
        // endDrag then finds no drag open and keeps the side for the Q gesture.
        endDrag();
        dragHandleSide = side;
        beginDrag (selected, true);
        return;
    }

    // Clicking empty space deselects; the second press of a double-click does not, so the band a
    // double-click adds stays selected.
    if (e.getNumberOfClicks() == 1)
        model.selectBand (-1);
}

void GraphView::mouseDrag (const juce::MouseEvent& e)
{
    lastMousePosition = e.position;
    // A press on empty space leaves dragBand at -1, so the drag that follows moves nothing.
    if (dragBand < 0 || ! hasUsablePlot())
        return;

    auto& control = model.control();
    const auto live = liveBand (model, dragBand);
    // The tracker's position, which depends on Shift, replaces the raw one for both kinds of drag.
    const auto position = fineDrag.follow (e.position, e.mods.isShiftDown());

    if (dragHandleSide != 0)
    {
        // A handle drag turns the pointer's frequency, taken together with the band's live centre,
        // into a new Q; the centre itself does not move.
        writeBandParameter (control, dragBand, BandParam::q, widthDragQ (frequencyForX (position.x), live.freq));
    }
    else
    {
        // Offsets are added in pixels, so frequency moves by equal ratios per pixel. On a 1000 px
        // plot spanning a factor of 1000, 100 px to the right multiplies 1 kHz by 1000^0.1, about
        // 2 kHz.
        const auto delta = position - mouseDownPosition;
        const auto freq = frequencyForX (xForFrequency (dragStartFreq) + delta.x);
        writeBandParameter (control, dragBand, BandParam::freq, std::clamp (freq, graph::kLowestFrequency, graph::kHighestFrequency));

        // Only shapes with a gain take a vertical move; a cut's node moves sideways only.
        if (shapeUsesGain (live.type))
        {
            // Vertical pixels map linearly to dB. With a 12 dB range and 100 px between 0 dB and
            // the range's end, 10 px down lowers the gain by 1.2 dB.
            const auto gain = dbForY (yForDb (dragStartGain) + delta.y);
            writeBandParameter (control, dragBand, BandParam::gain, std::clamp (gain, -kMaxGainDb, kMaxGainDb));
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
    // The first press of the double-click may have opened a drag on a node; its gestures close
    // before that band is removed or another is added.
    endDrag();

    // A double-click on a node removes that band. Elsewhere in a usable plot it adds one at the
    // pointer's frequency and level, with a shape and Q chosen for that frequency.
    if (const auto h = bandAt (e.position); h >= 0)
    {
        model.removeBand (h);
    }
    else if (hasUsablePlot())
    {
        const auto freq = frequencyForX (e.position.x);
        // dbForY is unclamped, so a click in the inset beyond the range is brought back within the
        // gain limits here.
        const auto gain = std::clamp (dbForY (e.position.y), -kMaxGainDb, kMaxGainDb);
        if (std::isfinite (freq) && std::isfinite (gain))
        {
            const auto kind = newBandKindAt (freq);
            model.addBand (kind.shape, freq, gain, kind.q);
        }
    }
    repaint();
}

void GraphView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // During a drag the band's gestures are open; a wheel edit would nest a second one.
    if (dragBand >= 0)
        return;

    // Held to the end of the method, so the Q change below falls inside the model's wheel turn.
    const EditorModel::WheelTurn turn (model);
    auto band = bandAt (e.position);
    // Over empty space the wheel adjusts the selected band; an unused or absent band ends the
    // method here.
    if (band < 0)
        band = model.selectedBand();
    if (! model.isUsed (band))
        return;

    const auto q = wheelQ (liveBand (model, band).q, wheel.deltaY, e.mods.isShiftDown());
    if (std::isfinite (q))
        model.setBandValue (band, BandParam::q, static_cast<float> (q));
    model.selectBand (band);
    repaint();
}

void GraphView::showBandMenu (int band)
{
    auto menu = createBandMenu (model, band);
    // Popup menus take their look from the menu itself, not from the component that opens them.
    menu.setLookAndFeel (&getLookAndFeel());

    // The callback holds a SafePointer, so a result that arrives after the view is gone is
    // dropped; the band is captured by value.
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [graph = juce::Component::SafePointer<GraphView> (this), band] (int result)
                        {
                            if (graph != nullptr)
                                applyBandMenuResult (graph->model, band, result);
                        });
}

void GraphView::drawHoverInfo (juce::Graphics& g)
{
    // While dragging, the dragged band's box shows even if the pointer has slid off its node.
    const auto band = dragBand >= 0 ? dragBand : hoverBand;

    if (model.isUsed (band))
    {
        const auto lines = hoverInfoLines (model.band (band), bandChoiceNames (BandParam::place));
        const auto node = nodePosition (band);
        const auto colour = theme::kBandColours[static_cast<size_t> (band)];

        constexpr float width = 150.0f, lineHeight = 18.0f;
        // One 18 px line per text plus 10 px of padding: three lines make a 64 px box.
        const auto height = static_cast<float> (lines.size()) * lineHeight + 10.0f;
        // The box sits up and to the right of the node. It moves to the node's left if it would
        // cross the plot's right edge, and below the node if it would cross the top.
        auto left = node.x + 16.0f;
        if (left + width > plotArea.getRight() - 4.0f)
            left = node.x - 16.0f - width;
        auto top = node.y - height - 10.0f;
        if (top < plotArea.getY() + 4.0f)
            top = node.y + 14.0f;

        const juce::Rectangle<float> box (left, top, width, height);
        g.setColour (theme::panel.withAlpha (0.92f));
        g.fillRoundedRectangle (box, 7.0f);
        g.setColour (colour.withAlpha (0.8f));
        g.drawRoundedRectangle (box, 7.0f, 1.0f);

        g.setFont (theme::displayFont (13.5f));
        for (int i = 0; i < lines.size(); ++i)
        {
            g.setColour (i == 0 ? theme::text : theme::textDim);
            g.drawText (lines[i], juce::Rectangle<float> (left + 10.0f, top + 5.0f + lineHeight * static_cast<float> (i), 130.0f, lineHeight),
                        juce::Justification::centredLeft, true);
        }
        return;
    }

    // With no band to describe, the pointer readout shows only while the pointer is over the plot.
    if (! mouseInside || ! hasUsablePlot() || ! plotArea.contains (lastMousePosition))
        return;

    drawMaskingLabel (g);
    const auto freq = frequencyForX (lastMousePosition.x);
    const juce::String gap ("   ");
    g.setFont (theme::displayFont (12.5f));
    g.setColour (theme::textDim);
    // The readout along the plot's top: the pointer's frequency, its note name and its level on
    // the display range, three spaces apart.
    g.drawText (formatFrequency (freq) + gap + noteName (freq) + gap + formatGain (dbForY (lastMousePosition.y)),
                juce::Rectangle<float> (plotArea.getX() + 12.0f, plotArea.getY() + 8.0f, std::max (0.0f, plotArea.getWidth() - 24.0f),
                                        std::min (16.0f, std::max (0.0f, plotArea.getHeight() - 16.0f))),
                juce::Justification::centredLeft, true);
}
} // namespace velqor
