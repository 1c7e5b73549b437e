#include "processor/EQProcessor.h"

#include "processor/FactoryPresets.h"
#include "processor/ParameterLayout.h"
#include "processor/SavedState.h"

#include <algorithm>

EQProcessor::EQProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "VELQOR", createParameterLayout())
{
    for (int b = 0; b < kNumBands; ++b)
        for (int p = 0; p < kParametersPerBand; ++p)
        {
            const auto id = bandParameterId (b, kBandSuffixes[static_cast<size_t> (p)]);
            bandValues[static_cast<size_t> (b)][static_cast<size_t> (p)] = parameters.getRawParameterValue (id);
            parameters.addParameterListener (id, this);
        }

    outputValue = parameters.getRawParameterValue ("output");
    bypassValue = parameters.getRawParameterValue ("bypass");
    // Hosts ask for the bypass parameter on every block; a lookup by ID each time would cost a tree search.
    bypassParameter = parameters.getParameter ("bypass");
}

EQProcessor::~EQProcessor()
{
    cancelPendingUpdate();
    for (int b = 0; b < kNumBands; ++b)
        for (const auto* suffix : kBandSuffixes)
            parameters.removeParameterListener (bandParameterId (b, suffix), this);
}

void EQProcessor::parameterChanged (const juce::String&, float)
{
    // Edits on the message thread (the editor, programs, state) are told to the host once they
    // settle. Automation on the audio thread is not: posting a message there could allocate and
    // lock, and the host reads the tail afresh whenever it asks.
    if (juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
}

void EQProcessor::handleAsyncUpdate()
{
    const double tail = getTailLengthSeconds();
    if (tail != reportedTail)
    {
        reportedTail = tail;
        tailLengthChanged();
    }
}

const juce::String EQProcessor::getName() const { return "Velqor"; }

void EQProcessor::prepareToPlay (double sampleRate, int)
{
    engine.prepare (sampleRate, getBandSettings(), static_cast<double> (outputValue->load()), bypassValue->load() > 0.5f);
}

void EQProcessor::releaseResources() {}

void EQProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    // One read of the flag governs both pushes, so a block reaches both analyser feeds or neither.
    const bool feedAnalyzer = analyzerActive.load() && numChannels > 0;
    const auto pushInto = [&] (AnalyzerFifo& fifo)
    {
        fifo.pushSamples (buffer.getReadPointer (0), numChannels >= 2 ? buffer.getReadPointer (1) : nullptr, numSamples);
    };

    if (feedAnalyzer)
        pushInto (preEqFifo);

    engine.setTargets (getBandSettings(), static_cast<double> (outputValue->load()), bypassValue->load() > 0.5f, soloBand.load());
    // The engine measures the output's peak as it writes it, instead of a second pass over the buffer.
    const float peak = engine.process (buffer.getArrayOfWritePointers(), numChannels, numSamples);

    if (feedAnalyzer)
        pushInto (postEqFifo);

    // The largest peak since the editor last took one: a peak in a block no editor tick saw still shows.
    float held = outputPeak.load();
    while (peak > held && ! outputPeak.compare_exchange_weak (held, peak))
    {
    }
}

float EQProcessor::takeOutputPeak() noexcept
{
    return outputPeak.exchange (0.0f);
}

double EQProcessor::getTailLengthSeconds() const
{
    const double rate = getSampleRate();
    return tailSeconds (getBandSettings(), rate > 0.0 ? rate : 48000.0);
}
bool EQProcessor::acceptsMidi() const { return false; }
bool EQProcessor::producesMidi() const { return false; }
bool EQProcessor::supportsMPE() const { return false; }
bool EQProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorParameter* EQProcessor::getBypassParameter() const
{
    return bypassParameter;
}

bool EQProcessor::hasEditor() const { return true; }

// Program 0 is Flat, programs 1..36 are the factory presets.
int EQProcessor::getNumPrograms() { return kNumFactoryPresets + 1; }
int EQProcessor::getCurrentProgram() { return currentPreset.load() + 1; }
void EQProcessor::setCurrentProgram (int program) { applyPreset (std::max (program, 0) - 1); }

const juce::String EQProcessor::getProgramName (int program)
{
    if (program <= 0)
        return "Flat";
    return getFactoryPresets()[static_cast<size_t> (std::min (program, kNumFactoryPresets) - 1)].name;
}

void EQProcessor::changeProgramName (int, const juce::String&) {}

void EQProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    writeStoredSettings (state, currentSettings());
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void EQProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto state = readStateTree (data, sizeInBytes, parameters.state.getType());
    if (! state.isValid())
        return;

    if (isLegacyState (state))
        convertLegacyBands (state);

    const auto settings = readStoredSettings (state, currentSettings());
    currentPreset.exchange (settings.preset);
    uiWidth.store (settings.uiWidth, std::memory_order_relaxed);
    uiHeight.store (settings.uiHeight, std::memory_order_relaxed);
    analyzerMode.store (settings.analyzerMode, std::memory_order_relaxed);
    analyzerResolution.store (settings.analyzerResolution, std::memory_order_relaxed);
    analyzerSpeed.store (settings.analyzerSpeed, std::memory_order_relaxed);
    displayRange.store (settings.displayRange, std::memory_order_relaxed);
    removeStoredSettings (state);
    removeUnreadableParameterValues (state, parameters);
    addUnmentionedParameters (state, parameters);

    soloBand.exchange (-1);

    // The bands first, each in the order the audio thread can follow; the tree would set them in its own order.
    for (int b = 0; b < kNumBands; ++b)
    {
        BandValues values {};
        for (size_t p = 0; p < values.size(); ++p)
        {
            const auto id = bandParameterId (b, kBandSuffixes[p]);
            const auto stored = readParameterValue (state.getChildWithProperty ("id", id)["value"]);
            values[p] = stored.value_or (bandValues[static_cast<size_t> (b)][p]->load());
        }
        writeBand (b, values, [] (juce::RangedAudioParameter& parameter, float value)
                   { parameter.setValueNotifyingHost (parameter.convertTo0to1 (value)); });
    }

    parameters.replaceState (state);

    // The tree sets only values that differ from the present ones; hosts and the audio thread
    // must see every stored value.
    for (const auto& child : state)
        if (auto* parameter = parameters.getParameter (child["id"].toString()))
            if (const auto value = readParameterValue (child["value"]))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (*value));
}

StoredSettings EQProcessor::currentSettings() const
{
    constexpr auto relaxed = std::memory_order_relaxed;
    return { currentPreset.load(), uiWidth.load (relaxed), uiHeight.load (relaxed), analyzerMode.load (relaxed),
             analyzerResolution.load (relaxed), analyzerSpeed.load (relaxed), displayRange.load (relaxed) };
}

void EQProcessor::applyPreset (int index)
{
    soloBand.exchange (-1);

    const int presetIndex = index < 0 ? -1 : std::min (index, kNumFactoryPresets - 1);
    if (presetIndex < 0)
        writeBandsToParameters (makeFlatBands(), 0.0);
    else
    {
        const auto& preset = getFactoryPresets()[static_cast<size_t> (presetIndex)];
        writeBandsToParameters (preset.bands, preset.outputDb);
    }

    currentPreset.exchange (presetIndex);
}

void EQProcessor::writeBandsToParameters (const BandSnapshot& bands, double outputDb)
{
    for (int b = 0; b < kNumBands; ++b)
        writeBand (b, bandParameterValues (bands[static_cast<size_t> (b)]), setParameterNotifyingHost);

    if (auto* output = parameters.getParameter ("output"))
        setParameterNotifyingHost (*output, static_cast<float> (outputDb));
}

bool EQProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

BandSnapshot EQProcessor::getBandSettings() const noexcept
{
    const auto index = [] (float raw, int highest) { return std::clamp (static_cast<int> (raw), 0, highest); };

    BandSnapshot bands {};
    for (size_t b = 0; b < bands.size(); ++b)
    {
        const auto& raw = bandValues[b];
        auto& band = bands[b];
        // "used" first: writers turn a band on only after its other values are in place, so a band
        // read as used is read with the values it was turned on with.
        band.used = raw[kUsed]->load() > 0.5f;
        band.freq = static_cast<double> (raw[kFreq]->load());
        band.gain = static_cast<double> (raw[kGain]->load());
        band.q = static_cast<double> (raw[kQ]->load());
        band.on = raw[kOn]->load() > 0.5f;
        band.type = index (raw[kType]->load(), kNumShapes - 1);
        band.slopeDbPerOct = kSlopeChoicesDbPerOct[static_cast<size_t> (index (raw[kSlope]->load(), static_cast<int> (kSlopeChoicesDbPerOct.size()) - 1))];
        band.place = index (raw[kPlace]->load(), kNumPlacements - 1);
    }
    return bands;
}

int EQProcessor::addBand (int shape, double freq, double gain, double q)
{
    const auto bands = getBandSettings();
    const auto free = std::find_if (bands.begin(), bands.end(), [] (const BandSettings& b) { return ! b.used; });
    if (free == bands.end())
        return -1;

    const int band = static_cast<int> (std::distance (bands.begin(), free));

    BandSettings added;
    added.type = shape;
    added.freq = freq;
    added.gain = shapeUsesGain (shape) ? gain : 0.0;
    added.q = q;
    added.slopeDbPerOct = shapeUsesSlope (shape) ? 24 : 12;
    writeBand (band, bandParameterValues (added), setParameterNotifyingHost);
    return band;
}

void EQProcessor::removeBand (int band)
{
    if (band < 0 || band >= kNumBands)
        return;

    int soloed = band;
    soloBand.compare_exchange_strong (soloed, -1);
    setBandParameter (band, "used", 0.0f);
}

void EQProcessor::setBandParameter (int band, const char* suffix, float value)
{
    if (auto* parameter = parameters.getParameter (bandParameterId (band, suffix)))
        setParameterNotifyingHost (*parameter, value);
}

template <typename Write>
void EQProcessor::writeBand (int band, const BandValues& values, Write&& write)
{
    const auto& raw = bandValues[static_cast<size_t> (band)];
    const auto parameter = [this, band] (size_t p) -> juce::RangedAudioParameter&
    {
        return *parameters.getParameter (bandParameterId (band, kBandSuffixes[p]));
    };
    // Compared as the parameter will hold it: a stored 2.4 is choice 2, no change of shape.
    const auto differs = [&] (size_t p)
    {
        auto& param = parameter (p);
        return raw[p]->load() != param.convertFrom0to1 (param.convertTo0to1 (values[p]));
    };

    // The engine adopts a band in the block where it turns used, and a block may run between any
    // two of these writes: the band is out of use while its shape, slope or placement change, and
    // turned on only once all of its values are in place.
    const bool usedBefore = raw[kUsed]->load() > 0.5f;
    const bool usedAfter = values[kUsed] > 0.5f;
    if (usedBefore && (! usedAfter || differs (kType) || differs (kSlope) || differs (kPlace)))
        write (parameter (kUsed), 0.0f);

    for (size_t p = 0; p < values.size(); ++p)
        if (p != kUsed)
            write (parameter (p), values[p]);
    write (parameter (kUsed), values[kUsed]);
}

void EQProcessor::setParameterNotifyingHost (juce::RangedAudioParameter& parameter, float plainValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
    parameter.endChangeGesture();
}
