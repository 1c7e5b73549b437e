/*
 * The bottom strip: twelve band slots, and for the selected band either its controls with a
 * header, captions, a level meter and mouse hints, or a help text when none is selected. refresh,
 * run on construction, on every model change and on every resize, decides which controls show
 * (filter or dynamic page when the layout is paged), rebinds the attachments only when the
 * selected band changes, and enables controls by the band's shape. bindTo drops every attachment
 * before making new ones on the band's parameters, then reinstalls the value texts. refreshMeter
 * runs per tick and repaints only the meter's area when its quarter-pixel position changes.
 */
#include "editor/BandPanel.h"

#include "editor/ValueText.h"
#include "processor/ParameterLayout.h"
#include "theme/Fonts.h"
#include "theme/Palette.h"

namespace velqor
{
namespace
{
// Slots sit six to a row, 32 px apart, each 26 px wide, leaving a 6 px gap that the 3 px hit
// margin in mouseDown closes.
constexpr int kSlotSize = 26, kSlotPitch = 32, kGridX = 20, kGridY = 40, kSlotsPerRow = 6;
// Where the band header and the help text start, to the right of the divider at x 246.
constexpr int kHeaderX = 260;
// The narrowest column the mouse hints are drawn in; below it they are left out.
constexpr int kMinHintsWidth = 220;
// The meter's scale runs over the thresholds' range.
constexpr float kMeterFloorDb = static_cast<float> (kMinThresholdDb), kMeterTopDb = static_cast<float> (kMaxThresholdDb);

// Four hints, drawn one per row by the loop in paintSelectedBand.
const char* const kMouseHints[] { "Shift-drag: fine adjustment", "Wheel over a node: Q", "Alt-click a node: on / off", "Double-click a node: remove" };

// Dragging either way turns the knob at a steady pace: 300 px of drag covers the full range,
// whatever the mouse's speed.
void setUpKnob (juce::Slider& knob)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 90, 20);
    knob.setVelocityBasedMode (false);
    knob.setMouseDragSensitivity (300);
}
} // namespace

BandPanel::BandPanel (EditorModel& m)
    : freqSlider (m), gainSlider (m), qSlider (m), thresholdSlider (m), rangeSlider (m), attackSlider (m), releaseSlider (m), model (m)
{
    // Item IDs start at 1, since a ComboBox takes 0 as no selection.
    shapeBox.addItemList (bandChoiceNames (BandParam::type), 1);
    slopeBox.addItemList (bandChoiceNames (BandParam::slope), 1);
    placeBox.addItemList (bandChoiceNames (BandParam::place), 1);
    detectorBox.addItemList (bandChoiceNames (BandParam::detector), 1);

    shapeBox.setTooltip ("Filter shape");
    slopeBox.setTooltip ("Steepness of the cut filter");
    placeBox.setTooltip ("Which part of the stereo image this band works on");
    detectorBox.setTooltip ("What the band listens to: the input around the band, the whole input, or the side-chain input");
    for (auto* box : { &shapeBox, &slopeBox, &placeBox, &detectorBox })
        addAndMakeVisible (box);

    for (auto* knob : { &freqSlider, &gainSlider, &qSlider, &thresholdSlider, &rangeSlider, &attackSlider, &releaseSlider })
    {
        setUpKnob (*knob);
        addAndMakeVisible (knob);
    }
    // Installed before any band is bound, so the knobs use these texts from the start.
    installValueTexts();

    freqSlider.setTooltip ("Frequency. Drag, or double-click the value to type it. Shift drag: fine.");
    gainSlider.setTooltip ("Gain. Double-click the knob for 0 dB.");
    qSlider.setTooltip ("Q: higher is narrower. Also: mouse wheel over the node.");
    thresholdSlider.setTooltip ("Threshold: the detected level where the band starts to move");
    rangeSlider.setTooltip ("Range: how far the band's gain moves when the level is well above the threshold. Negative cuts, positive boosts.");
    attackSlider.setTooltip ("Attack: how fast the band follows a rising level");
    releaseSlider.setTooltip ("Release: how fast the band returns as the level falls");

    for (auto* button : std::initializer_list<juce::Button*> { &onButton, &soloButton, &removeButton, &addButton, &dynamicButton })
        addAndMakeVisible (button);
    onButton.setTooltip ("Switch the band on or off (Alt-click a node)");
    soloButton.setTooltip ("Listen to only the frequencies this band works on");
    removeButton.setTooltip ("Remove the band (or double-click its node)");
    addButton.setTooltip ("Add a band at 1 kHz");
    dynamicButton.setTooltip ("Dynamic: the band's gain follows the level it hears (Bell, shelves and Tilt Shelf)");

    // The band is the one selected at the time of the click, and the button's new toggle state
    // decides solo on or off.
    soloButton.onClick = [this] { model.setSolo (model.selectedBand(), soloButton.getToggleState()); };
    removeButton.onClick = [this] { model.removeBand (model.selectedBand()); };
    // A new band is a Bell at 1 kHz, 0 dB, Q 1.
    addButton.onClick = [this] { model.addBand (FilterShape::Bell, 1000.0, 0.0, 1.0); };

    // The tabs light as the page changes; a radio group would also send clicks to the tab turned off.
    for (auto* tab : { &filterTab, &dynamicTab })
        addChildComponent (tab);
    // The filter tab starts lit, matching dynamicPage being false.
    filterTab.setToggleState (true, juce::dontSendNotification);
    filterTab.setTooltip ("Show the band's filter controls");
    dynamicTab.setTooltip ("Show the band's dynamic controls");
    filterTab.onClick = [this] { showPage (false); };
    dynamicTab.onClick = [this] { showPage (true); };

    // The first refresh binds the selection, because boundBand starts at -2 and no selection is
    // -1.
    refresh();
    model.addListener (this);
}

BandPanel::~BandPanel()
{
    model.removeListener (this);
}

juce::Rectangle<int> BandPanel::slotBounds (int band)
{
    // Band 7 is in row 1, column 1: (20 + 32, 40 + 32) = (52, 72), 26 x 26.
    return { kGridX + kSlotPitch * (band % kSlotsPerRow), kGridY + kSlotPitch * (band / kSlotsPerRow), kSlotSize, kSlotSize };
}

//==============================================================================
void BandPanel::modelChanged (const ModelChange&)
{
    refresh();
}

void BandPanel::refresh()
{
    const int band = model.selectedBand();
    const bool bound = band >= 0;
    const bool paged = shownLayout.paged;

    // Unpaged, both groups show; paged, the filter group hides while the dynamic page is on.
    for (auto* control : std::initializer_list<juce::Component*> { &shapeBox, &slopeBox, &placeBox, &freqSlider, &gainSlider,
                                                                   &qSlider, &onButton, &soloButton, &removeButton })
        control->setVisible (bound && ! (paged && dynamicPage));
    // And the dynamic group hides while the filter page is on.
    for (auto* control : std::initializer_list<juce::Component*> { &dynamicButton, &detectorBox, &thresholdSlider, &rangeSlider,
                                                                   &attackSlider, &releaseSlider })
        control->setVisible (bound && ! (paged && ! dynamicPage));
    filterTab.setVisible (bound && paged);
    dynamicTab.setVisible (bound && paged);

    // Rebinding only on a change keeps the attachments, and any drag in progress, across other
    // model changes.
    if (band != boundBand)
        bindTo (band);

    if (bound)
    {
        const auto shape = model.band (band).type;
        gainSlider.setEnabled (shapeUsesGain (shape));
        slopeBox.setEnabled (shapeUsesSlope (shape));
        // Without notification, so mirroring the model does not run onClick and set the solo
        // again.
        soloButton.setToggleState (model.soloBand() == band, juce::dontSendNotification);

        // The dynamic part keeps its values on a shape without a gain, but cannot act there.
        for (auto* control : std::initializer_list<juce::Component*> { &dynamicButton, &detectorBox, &thresholdSlider, &rangeSlider,
                                                                       &attackSlider, &releaseSlider })
            control->setEnabled (shapeUsesGain (shape));
    }

    repaint();
}

void BandPanel::showPage (bool dynamic)
{
    dynamicPage = dynamic;
    filterTab.setToggleState (! dynamic, juce::dontSendNotification);
    dynamicTab.setToggleState (dynamic, juce::dontSendNotification);
    refresh();
}

bool BandPanel::refreshMeter()
{
    const int band = model.selectedBand();
    // The meter reads only when the dynamic controls show and the band's dynamic part is active;
    // otherwise a default reading stands in for nothing.
    const bool shown = band >= 0 && dynamicButton.isVisible() && isDynamicActive (model.band (band));
    const auto reading = shown ? model.control().dynamicReading (band) : DynamicReading {};
    // An inactive reading gives -1, the same value as no meter at all, so switching from none to
    // none repaints nothing.
    const int position = reading.active ? meterPosition (reading.levelDb) : -1;
    if (position == shownMeter)
        return false;

    shownMeter = position;
    repaint (meterBounds());
    return true;
}

// The level's place along the meter, in quarter pixels from its left end: 0 at the floor or below.
int BandPanel::meterPosition (float levelDb) const
{
    // A level that is not finite, or below the scale, sits at the floor. With a 100 px meter, a
    // level halfway up the scale gives 4 x 100 x 0.5 = 200.
    const float level = std::isfinite (levelDb) ? juce::jlimit (kMeterFloorDb, kMeterTopDb, levelDb) : kMeterFloorDb;
    return juce::roundToInt (4.0f * static_cast<float> (meterBounds().getWidth()) * (level - kMeterFloorDb) / (kMeterTopDb - kMeterFloorDb));
}

void BandPanel::bindTo (int band)
{
    // Every attachment goes first, so no control stays tied to the previous band's parameters,
    // including when no band is selected.
    for (auto* attachment : { &freqAttachment, &gainAttachment, &qAttachment, &thresholdAttachment, &rangeAttachment, &attackAttachment,
                              &releaseAttachment })
        attachment->reset();
    for (auto* attachment : { &typeAttachment, &slopeAttachment, &placeAttachment, &detectorAttachment })
        attachment->reset();
    onAttachment.reset();
    dynamicAttachment.reset();
    // -1 forces the next refreshMeter to count as a change and draw the new band's meter.
    shownMeter = -1;

    boundBand = band;
    // With no band the controls stay unattached; refresh has already hidden them.
    if (band < 0)
        return;

    // Each control is bound to the same band's parameter of its kind.
    const auto parameter = [this, band] (BandParam p) -> juce::RangedAudioParameter& { return model.control().bandParameter (band, p); };
    freqAttachment = std::make_unique<KnobAttachment> (parameter (BandParam::freq), freqSlider);
    gainAttachment = std::make_unique<KnobAttachment> (parameter (BandParam::gain), gainSlider);
    qAttachment = std::make_unique<KnobAttachment> (parameter (BandParam::q), qSlider);
    typeAttachment = std::make_unique<ComboBoxAttachment> (parameter (BandParam::type), shapeBox);
    slopeAttachment = std::make_unique<ComboBoxAttachment> (parameter (BandParam::slope), slopeBox);
    placeAttachment = std::make_unique<ComboBoxAttachment> (parameter (BandParam::place), placeBox);
    onAttachment = std::make_unique<ButtonAttachment> (parameter (BandParam::on), onButton);
    thresholdAttachment = std::make_unique<KnobAttachment> (parameter (BandParam::threshold), thresholdSlider);
    rangeAttachment = std::make_unique<KnobAttachment> (parameter (BandParam::range), rangeSlider);
    attackAttachment = std::make_unique<KnobAttachment> (parameter (BandParam::attack), attackSlider);
    releaseAttachment = std::make_unique<KnobAttachment> (parameter (BandParam::release), releaseSlider);
    detectorAttachment = std::make_unique<ComboBoxAttachment> (parameter (BandParam::detector), detectorBox);
    dynamicAttachment = std::make_unique<ButtonAttachment> (parameter (BandParam::dynamic), dynamicButton);

    // A slider attachment installs the parameter's own texts; ours go back on top.
    installValueTexts();

    // The knobs' texts are redrawn with the reinstalled functions, and all knobs and toggles take
    // the band's colour.
    const auto colour = theme::bandColour (band);
    for (auto* knob : { &freqSlider, &gainSlider, &qSlider, &thresholdSlider, &rangeSlider, &attackSlider, &releaseSlider })
    {
        knob->updateText();
        knob->setColour (juce::Slider::rotarySliderFillColourId, colour);
    }
    for (auto* button : { &onButton, &soloButton, &dynamicButton })
        button->setColour (juce::ToggleButton::tickColourId, colour);
}

void BandPanel::installValueTexts()
{
    // A text without a digit keeps the knob where it is.
    const auto reader = [] (juce::Slider& knob, auto parse)
    {
        // The returned function holds the knob by reference and reads its range at the moment of
        // parsing; an empty result from the parser keeps the current value.
        return [&knob, parse] (const juce::String& text) { return parse (text, knob.getRange()).value_or (knob.getValue()); };
    };

    freqSlider.textFromValueFunction = [] (double value) { return formatFrequency (value); };
    freqSlider.valueFromTextFunction = reader (freqSlider, parseFrequency);
    gainSlider.textFromValueFunction = [] (double value) { return formatGain (value); };
    gainSlider.valueFromTextFunction = reader (gainSlider, parseGain);
    qSlider.textFromValueFunction = [] (double value) { return formatQ (value); };
    qSlider.valueFromTextFunction = reader (qSlider, parseQ);
    thresholdSlider.textFromValueFunction = [] (double value) { return formatThreshold (value); };
    thresholdSlider.valueFromTextFunction = reader (thresholdSlider, parseThreshold);
    rangeSlider.textFromValueFunction = [] (double value) { return formatRange (value); };
    // Range is typed and parsed in dB like the gain, but shown with its own format.
    rangeSlider.valueFromTextFunction = reader (rangeSlider, parseGain);
    for (auto* knob : { &attackSlider, &releaseSlider })
    {
        knob->textFromValueFunction = [] (double value) { return formatTime (value); };
        knob->valueFromTextFunction = reader (*knob, parseTime);
    }
}

//==============================================================================
void BandPanel::mouseDown (const juce::MouseEvent& e)
{
    // The first slot whose hit square holds the click ends the search, whether that slot is in use
    // or not.
    for (int band = 0; band < kNumBands; ++band)
    {
        // The hit square is 3 px larger than the slot on every side, and gapless between slots.
        if (slotBounds (band).expanded (3).toFloat().contains (e.position))
        {
            // A click on an unused slot selects nothing; bands are added with "+" or on the
            // display.
            if (model.isUsed (band))
                model.selectBand (band);
            return;
        }
    }
}

void BandPanel::resized()
{
    // Fixed to the right of the grid and left of the divider at x 246, at any width.
    addButton.setBounds (216, 40, 30, 58);

    // Kept so that paint, refresh and the meter read the same layout the controls were placed
    // with.
    shownLayout = layout::computeBandPanelLayout (getWidth());
    const auto& l = shownLayout;
    // Controls take the bounds in the order listed, so each bounds array must hold at least as
    // many entries as controls.
    const auto place = [] (std::initializer_list<juce::Component*> controls, const auto& bounds)
    {
        size_t i = 0;
        for (auto* control : controls)
            control->setBounds (bounds[i++]);
    };
    place ({ &shapeBox, &slopeBox, &placeBox }, l.selectors);
    place ({ &freqSlider, &gainSlider, &qSlider }, l.knobs);
    place ({ &onButton, &soloButton, &removeButton }, l.buttons);
    place ({ &dynamicButton, &detectorBox }, l.dynamicRows);
    place ({ &thresholdSlider, &rangeSlider, &attackSlider, &releaseSlider }, l.dynamicKnobs);
    filterTab.setBounds (l.filterTab);
    dynamicTab.setBounds (l.dynamicTab);
    // A new width can switch between paged and unpaged, which changes what shows.
    refresh();
}

//==============================================================================
void BandPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme::panel);
    g.setColour (theme::outline);
    g.drawHorizontalLine (0, 0.0f, static_cast<float> (getWidth()));

    g.setColour (theme::textMuted);
    g.setFont (theme::capsFont (10.5f));
    g.drawText ("BANDS", 20, 14, 120, 16, juce::Justification::centredLeft, true);

    for (int band = 0; band < kNumBands; ++band)
    {
        const auto& settings = model.band (band);
        const auto slot = slotBounds (band);
        const auto square = slot.toFloat();
        const auto colour = theme::bandColour (band);

        juce::Colour numberColour;
        if (settings.used)
        {
            // A band that is off is drawn at a quarter of its colour's opacity.
            g.setColour (settings.on ? colour : colour.withAlpha (0.25f));
            g.fillEllipse (square);
            if (band == model.selectedBand())
            {
                g.setColour (juce::Colours::white);
                // The ring runs 2.5 px outside the slot: 26 + 2 x 2.5 = 31.
                g.drawEllipse (square.getX() - 2.5f, square.getY() - 2.5f, 31.0f, 31.0f, 1.5f);
            }
            // Dark digits on a filled slot, light ones on a faded one.
            numberColour = settings.on ? juce::Colour (0xff0d1014) : theme::text;
        }
        else
        {
            g.setColour (theme::outline);
            // Inset by half a pixel so the 1 px stroke lies inside the 26 px square.
            g.drawEllipse (square.getX() + 0.5f, square.getY() + 0.5f, 25.0f, 25.0f, 1.0f);
            numberColour = theme::textMuted.withAlpha (0.6f);
        }

        g.setColour (numberColour);
        g.setFont (theme::displayFont (11.5f, true));
        g.drawText (juce::String (band + 1), slot, juce::Justification::centred, true);
    }

    g.setColour (theme::outline);
    // Separates the slot grid from the selected band's area.
    g.drawVerticalLine (246, 14.0f, static_cast<float> (getHeight() - 14));

    if (const int band = model.selectedBand(); band >= 0)
        paintSelectedBand (g, band);
    else
        paintHelp (g);
}

bool BandPanel::showsMouseHints() const
{
    // The hints text starts 34 px right of the controls' edge and stops 20 px short of the panel's
    // edge; at a width of 1000 with the controls ending at 700, 246 px are left, enough for the
    // hints.
    return getWidth() - shownLayout.right - 54 >= kMinHintsWidth;
}

void BandPanel::paintSelectedBand (juce::Graphics& g, int band)
{
    // The shape's index is taken as the box's item index, the items being listed in the order of
    // the choice names.
    const int shape = static_cast<int> (model.band (band).type);
    g.setColour (theme::bandColour (band));
    g.setFont (theme::capsFont (10.5f));
    g.drawText ("BAND " + juce::String (band + 1) + "  /  " + shapeBox.getItemText (shape).toUpperCase(),
                kHeaderX, 14, 300, 16, juce::Justification::centredLeft, true);

    g.setColour (theme::textMuted);
    // Captions go only with the filter page, one per selector row, kBandRowHeight apart.
    if (shapeBox.isVisible())
    {
        const char* const captions[] { "SHAPE", "SLOPE", "STEREO" };
        for (int i = 0; i < 3; ++i)
            g.drawText (captions[i], shownLayout.captionX, shapeBox.getY() + layout::kBandRowHeight * i, 56, shapeBox.getHeight(),
                        juce::Justification::centredLeft, true);
    }

    const std::pair<const juce::Slider*, const char*> knobLabels[] { { &freqSlider, "FREQ" },        { &gainSlider, "GAIN" },
                                                                     { &qSlider, "Q" },              { &thresholdSlider, "THRESH" },
                                                                     { &rangeSlider, "RANGE" },      { &attackSlider, "ATTACK" },
                                                                     { &releaseSlider, "RELEASE" } };
    for (const auto& [knob, label] : knobLabels)
    {
        // Labels follow their knobs: none for hidden knobs, dimmed for disabled ones.
        if (! knob->isVisible())
            continue;
        g.setColour (knob->isEnabled() ? theme::textMuted : theme::textMuted.withAlpha (0.4f));
        g.drawText (label, knob->getX(), knob->getY() - 16, knob->getWidth(), 14, juce::Justification::centred, true);
    }

    // A divider x of 0 or less means the layout has no divider between the filter and dynamic
    // controls.
    if (shownLayout.dynamicDividerX > 0)
    {
        g.setColour (theme::outline);
        g.drawVerticalLine (shownLayout.dynamicDividerX, 14.0f, static_cast<float> (getHeight() - 14));
    }
    if (dynamicButton.isVisible())
        paintMeter (g, band);

    if (! showsMouseHints())
        return;

    const int right = shownLayout.right;
    // The same width showsMouseHints checked against the minimum.
    const int width = getWidth() - right - 54;
    g.setColour (theme::outline);
    g.drawVerticalLine (right + 18, 14.0f, static_cast<float> (getHeight() - 14));

    g.setColour (theme::textMuted);
    g.setFont (theme::capsFont (10.0f));
    g.drawText ("MOUSE", right + 34, 14, width, 16, juce::Justification::centredLeft, true);

    g.setColour (theme::textDim);
    g.setFont (theme::textFont (12.5f));
    for (int k = 0; k < 4; ++k)
        g.drawText (kMouseHints[k], right + 34, 36 + 21 * k, width, 18, juce::Justification::centredLeft, true);
}

// The detected level as a bar over the thresholds' range, the part above the threshold in the
// band's colour, and the threshold as a mark across it.
void BandPanel::paintMeter (juce::Graphics& g, int band)
{
    const auto area = meterBounds().toFloat();
    const auto& settings = model.band (band);
    const bool usable = shapeUsesGain (settings.type);
    const auto colour = theme::bandColour (band);

    g.setFont (theme::capsFont (9.5f));
    g.setColour (usable ? theme::textMuted : theme::textMuted.withAlpha (0.4f));
    g.drawText ("LEVEL", area.withHeight (12.0f), juce::Justification::centredLeft, true);

    const auto track = juce::Rectangle<float> (area.getX(), area.getBottom() - 9.0f, area.getWidth(), 6.0f);
    g.setColour (theme::control);
    g.fillRoundedRectangle (track, 3.0f);

    // A threshold outside the scale is drawn at its nearer end.
    const float threshold = juce::jlimit (kMeterFloorDb, kMeterTopDb, static_cast<float> (settings.dynamic.thresholdDb));
    const float thresholdX = track.getX() + track.getWidth() * (threshold - kMeterFloorDb) / (kMeterTopDb - kMeterFloorDb);

    // Only a position above 0 draws a bar: 0 is a level at the floor and -1 is no reading.
    if (shownMeter > 0)
    {
        // Back from quarter pixels: a position of 400 ends 100 px along the track.
        const float levelX = track.getX() + static_cast<float> (shownMeter) / 4.0f;
        g.setColour (theme::textDim.withAlpha (0.6f));
        // Grey up to the level or the threshold, whichever comes first; the band's colour fills
        // only the part of the level above the threshold.
        g.fillRoundedRectangle (track.withRight (std::min (levelX, thresholdX)), 3.0f);
        if (levelX > thresholdX)
        {
            g.setColour (colour);
            g.fillRect (track.withLeft (thresholdX).withRight (levelX));
        }
    }

    // The threshold mark is bright only when the shape uses a gain and the dynamic part is
    // switched on.
    g.setColour (usable && settings.dynamic.on ? theme::text : theme::textMuted);
    g.fillRect (juce::Rectangle<float> (thresholdX - 1.0f, track.getY() - 4.0f, 2.0f, track.getHeight() + 6.0f));
}

void BandPanel::paintHelp (juce::Graphics& g)
{
    // The text starts at x 260 and this width leaves 20 px free at the right.
    const int width = getWidth() - 280;

    g.setColour (theme::textDim);
    g.setFont (theme::textFont (14.0f, true));
    g.drawText ("Select a band, or double-click the display to add one.", kHeaderX, 22, width, 22, juce::Justification::centredLeft, true);

    // Wrapped at full width: a scale of 0 would mean the framework's default squeeze (70 %), which
    // crams the help onto one condensed line at the default window width.
    g.setColour (theme::textMuted);
    g.setFont (theme::textFont (13.0f));
    // Up to three lines, at a minimum scale of 1 so the text is never condensed.
    g.drawFittedText ("Drag a node to move it  /  Shift-drag: fine  /  Mouse wheel: Q  /  Drag the side handles: width  /  "
                      "Alt-click: on/off  /  Right-click: shape, slope, stereo, solo  /  Double-click a node: remove  /  "
                      "Delete key: remove selected",
                      kHeaderX, 50, width, 48, juce::Justification::topLeft, 3, 1.0f);
}
} // namespace velqor
