#include "editor/BandPanel.h"

#include "editor/ValueText.h"
#include "processor/ParameterLayout.h"
#include "theme/Fonts.h"
#include "theme/Palette.h"

namespace velqor
{
namespace
{
constexpr int kSlotSize = 26, kSlotPitch = 32, kGridX = 20, kGridY = 40, kSlotsPerRow = 6;
constexpr int kHeaderX = 260;
constexpr int kRowHeight = 30;
constexpr int kMinHintsWidth = 220;

const char* const kMouseHints[] { "Shift-drag: fine adjustment", "Wheel over a node: Q", "Alt-click a node: on / off", "Double-click a node: remove" };

void setUpKnob (juce::Slider& knob)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 90, 20);
    knob.setVelocityBasedMode (false);
    knob.setMouseDragSensitivity (300);
}

// A row of a column, less 2 px at the top and the bottom.
juce::Rectangle<int> rowControlBounds (juce::Rectangle<int>& column)
{
    const auto row = column.removeFromTop (kRowHeight);
    return { row.getX(), row.getY() + 2, row.getWidth(), std::max (row.getHeight() - 4, 0) };
}
} // namespace

BandPanel::BandPanel (EditorModel& m) : freqSlider (m), gainSlider (m), qSlider (m), model (m)
{
    shapeBox.addItemList (bandChoiceNames (BandParam::type), 1);
    slopeBox.addItemList (bandChoiceNames (BandParam::slope), 1);
    placeBox.addItemList (bandChoiceNames (BandParam::place), 1);

    shapeBox.setTooltip ("Filter shape");
    slopeBox.setTooltip ("Steepness of the cut filter");
    placeBox.setTooltip ("Which part of the stereo image this band works on");
    for (auto* box : { &shapeBox, &slopeBox, &placeBox })
        addAndMakeVisible (box);

    for (auto* knob : { &freqSlider, &gainSlider, &qSlider })
    {
        setUpKnob (*knob);
        addAndMakeVisible (knob);
    }
    installValueTexts();

    freqSlider.setTooltip ("Frequency. Drag, or double-click the value to type it. Shift drag: fine.");
    gainSlider.setTooltip ("Gain. Double-click the knob for 0 dB.");
    qSlider.setTooltip ("Q: higher is narrower. Also: mouse wheel over the node.");

    for (auto* button : std::initializer_list<juce::Button*> { &onButton, &soloButton, &removeButton, &addButton })
        addAndMakeVisible (button);
    onButton.setTooltip ("Switch the band on or off (Alt-click a node)");
    soloButton.setTooltip ("Listen to only the frequencies this band works on");
    removeButton.setTooltip ("Remove the band (or double-click its node)");
    addButton.setTooltip ("Add a band at 1 kHz");

    soloButton.onClick = [this] { model.setSolo (model.selectedBand(), soloButton.getToggleState()); };
    removeButton.onClick = [this] { model.removeBand (model.selectedBand()); };
    addButton.onClick = [this] { model.addBand (FilterShape::Bell, 1000.0, 0.0, 1.0); };

    refresh();
    model.addListener (this);
}

BandPanel::~BandPanel()
{
    model.removeListener (this);
}

juce::Rectangle<int> BandPanel::slotBounds (int band)
{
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

    for (auto* control : std::initializer_list<juce::Component*> { &shapeBox, &slopeBox, &placeBox, &freqSlider, &gainSlider,
                                                                   &qSlider, &onButton, &soloButton, &removeButton })
        control->setVisible (bound);

    if (band != boundBand)
        bindTo (band);

    if (bound)
    {
        const auto shape = model.band (band).type;
        gainSlider.setEnabled (shapeUsesGain (shape));
        slopeBox.setEnabled (shapeUsesSlope (shape));
        soloButton.setToggleState (model.soloBand() == band, juce::dontSendNotification);
    }

    repaint();
}

void BandPanel::bindTo (int band)
{
    freqAttachment.reset();
    gainAttachment.reset();
    qAttachment.reset();
    typeAttachment.reset();
    slopeAttachment.reset();
    placeAttachment.reset();
    onAttachment.reset();

    boundBand = band;
    if (band < 0)
        return;

    const auto parameter = [this, band] (BandParam p) -> juce::RangedAudioParameter& { return model.control().bandParameter (band, p); };
    freqAttachment = std::make_unique<KnobAttachment> (parameter (BandParam::freq), freqSlider);
    gainAttachment = std::make_unique<KnobAttachment> (parameter (BandParam::gain), gainSlider);
    qAttachment = std::make_unique<KnobAttachment> (parameter (BandParam::q), qSlider);
    typeAttachment = std::make_unique<ComboBoxAttachment> (parameter (BandParam::type), shapeBox);
    slopeAttachment = std::make_unique<ComboBoxAttachment> (parameter (BandParam::slope), slopeBox);
    placeAttachment = std::make_unique<ComboBoxAttachment> (parameter (BandParam::place), placeBox);
    onAttachment = std::make_unique<ButtonAttachment> (parameter (BandParam::on), onButton);

    // A slider attachment installs the parameter's own texts; ours go back on top.
    installValueTexts();

    const auto colour = theme::bandColour (band);
    for (auto* knob : { &freqSlider, &gainSlider, &qSlider })
    {
        knob->updateText();
        knob->setColour (juce::Slider::rotarySliderFillColourId, colour);
    }
    onButton.setColour (juce::ToggleButton::tickColourId, colour);
    soloButton.setColour (juce::ToggleButton::tickColourId, colour);
}

void BandPanel::installValueTexts()
{
    // A text without a digit keeps the knob where it is.
    const auto reader = [] (juce::Slider& knob, auto parse)
    {
        return [&knob, parse] (const juce::String& text) { return parse (text, knob.getRange()).value_or (knob.getValue()); };
    };

    freqSlider.textFromValueFunction = [] (double value) { return formatFrequency (value); };
    freqSlider.valueFromTextFunction = reader (freqSlider, parseFrequency);
    gainSlider.textFromValueFunction = [] (double value) { return formatGain (value); };
    gainSlider.valueFromTextFunction = reader (gainSlider, parseGain);
    qSlider.textFromValueFunction = [] (double value) { return formatQ (value); };
    qSlider.valueFromTextFunction = reader (qSlider, parseQ);
}

//==============================================================================
void BandPanel::mouseDown (const juce::MouseEvent& e)
{
    for (int band = 0; band < kNumBands; ++band)
    {
        // The hit square is 3 px larger than the slot on every side, and gapless between slots.
        if (slotBounds (band).expanded (3).toFloat().contains (e.position))
        {
            if (model.isUsed (band))
                model.selectBand (band);
            return;
        }
    }
}

void BandPanel::resized()
{
    addButton.setBounds (216, 40, 30, 58);

    auto area = getLocalBounds().reduced (16, 12);
    area.removeFromTop (16);
    area.removeFromLeft (230);

    auto selectors = area.removeFromLeft (190);
    selectors.removeFromLeft (58);
    for (auto* box : { &shapeBox, &slopeBox, &placeBox })
        box->setBounds (rowControlBounds (selectors));

    area.removeFromLeft (18);
    for (auto* knob : { &freqSlider, &gainSlider, &qSlider })
        knob->setBounds (area.removeFromLeft (100));

    area.removeFromLeft (18);
    auto buttons = area.removeFromLeft (std::max (std::min (120, area.getWidth()), 0));
    for (auto* button : std::initializer_list<juce::Button*> { &onButton, &soloButton, &removeButton })
        button->setBounds (rowControlBounds (buttons));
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
            g.setColour (settings.on ? colour : colour.withAlpha (0.25f));
            g.fillEllipse (square);
            if (band == model.selectedBand())
            {
                g.setColour (juce::Colours::white);
                g.drawEllipse (square.getX() - 2.5f, square.getY() - 2.5f, 31.0f, 31.0f, 1.5f);
            }
            numberColour = settings.on ? juce::Colour (0xff0d1014) : theme::text;
        }
        else
        {
            g.setColour (theme::outline);
            g.drawEllipse (square.getX() + 0.5f, square.getY() + 0.5f, 25.0f, 25.0f, 1.0f);
            numberColour = theme::textMuted.withAlpha (0.6f);
        }

        g.setColour (numberColour);
        g.setFont (theme::displayFont (11.5f, true));
        g.drawText (juce::String (band + 1), slot, juce::Justification::centred, true);
    }

    g.setColour (theme::outline);
    g.drawVerticalLine (246, 14.0f, static_cast<float> (getHeight() - 14));

    if (const int band = model.selectedBand(); band >= 0)
        paintSelectedBand (g, band);
    else
        paintHelp (g);
}

bool BandPanel::showsMouseHints() const
{
    return getWidth() - removeButton.getRight() - 54 >= kMinHintsWidth;
}

void BandPanel::paintSelectedBand (juce::Graphics& g, int band)
{
    const int shape = static_cast<int> (model.band (band).type);
    g.setColour (theme::bandColour (band));
    g.setFont (theme::capsFont (10.5f));
    g.drawText ("BAND " + juce::String (band + 1) + "  /  " + shapeBox.getItemText (shape).toUpperCase(),
                kHeaderX, 14, 300, 16, juce::Justification::centredLeft, true);

    g.setColour (theme::textMuted);
    const char* const captions[] { "SHAPE", "SLOPE", "STEREO" };
    for (int i = 0; i < 3; ++i)
        g.drawText (captions[i], kHeaderX, shapeBox.getY() + kRowHeight * i, 56, shapeBox.getHeight(), juce::Justification::centredLeft, true);

    const std::pair<const juce::Slider*, const char*> knobLabels[] { { &freqSlider, "FREQ" }, { &gainSlider, "GAIN" }, { &qSlider, "Q" } };
    for (const auto& [knob, label] : knobLabels)
        g.drawText (label, knob->getX(), knob->getY() - 16, knob->getWidth(), 14, juce::Justification::centred, true);

    if (! showsMouseHints())
        return;

    const int right = removeButton.getRight();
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

void BandPanel::paintHelp (juce::Graphics& g)
{
    const int width = getWidth() - 280;

    g.setColour (theme::textDim);
    g.setFont (theme::textFont (14.0f, true));
    g.drawText ("Select a band, or double-click the display to add one.", kHeaderX, 22, width, 22, juce::Justification::centredLeft, true);

    // Wrapped at full width: a scale of 0 would mean the framework's default squeeze (70 %), which
    // crams the help onto one condensed line at the default window width.
    g.setColour (theme::textMuted);
    g.setFont (theme::textFont (13.0f));
    g.drawFittedText ("Drag a node to move it  /  Shift-drag: fine  /  Mouse wheel: Q  /  Drag the side handles: width  /  "
                      "Alt-click: on/off  /  Right-click: shape, slope, stereo, solo  /  Double-click a node: remove  /  "
                      "Delete key: remove selected",
                      kHeaderX, 50, width, 48, juce::Justification::topLeft, 3, 1.0f);
}
} // namespace velqor
