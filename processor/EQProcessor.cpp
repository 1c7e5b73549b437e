/*
 * Hosts the EQ as a plug-in. It keeps pointers into the host parameter tree for each band, for the
 * output gain and for bypass. Each block, processBlock reads those values into a band snapshot,
 * gives it to the engine with the buffer and side-chain, and then shares the dynamic readings, the
 * output peak and the analyser samples with the editor. Whole-band writes from presets, A/B
 * switching, state loads and undo go through writeBand, which orders the writes so the audio
 * thread never adopts a half-written band. Host program changes and state loads run inside
 * HostChange, so their gestures do not reach the editor's observer. The comparison is shared under
 * comparisonLock.
 */
#include "processor/EQProcessor.h"

#include "processor/EQEngine.h"
#include "processor/FactoryPresets.h"
#include "processor/ParameterLayout.h"
#include "processor/SavedState.h"

#include <algorithm>
#include <utility>

namespace velqor
{
namespace
{
// The tail reported while no band rings longer.
constexpr double kLeastTailSeconds = 0.5;
} // namespace

// The side-chain bus is declared but off by default. The analyser is declared before the publisher
// in the class, so it is built before the publisher takes it.
EQProcessor::EQProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Side-chain", juce::AudioChannelSet::stereo(), false)),
      parameters (*this, nullptr, "VELQOR", createParameterLayout()),
      publisher (std::make_unique<TrackPublisher> (analyzer)),
      engine (std::make_unique<EQEngine>())
{
    // Caches each band parameter's atomic value and parameter object, indexed [band][param], so
    // readBands and the band setters never search by ID.
    for (int b = 0; b < kNumBands; ++b)
        for (size_t p = 0; p < kParametersPerBand; ++p)
        {
            const auto id = bandParameterId (b, static_cast<BandParam> (p));
            bandValues[static_cast<size_t> (b)][p] = parameters.getRawParameterValue (id);
            bandParameters[static_cast<size_t> (b)][p] = parameters.getParameter (id);
        }

    outputValue = parameters.getRawParameterValue ("output");
    outputParameter = parameters.getParameter ("output");
    bypassValue = parameters.getRawParameterValue ("bypass");
    // Hosts ask for the bypass parameter on every block; a lookup by ID each time would cost a tree search.
    bypassParameter = parameters.getParameter ("bypass");

    // The other A/B slot starts as the instance's own values, so the first switch applies these
    // rather than a default-constructed Setting.
    comparison.other = liveSetting();
    // The processor listens to itself so that gesture begin and end calls reach the gesture
    // observer.
    addListener (this);
}

EngineProbe EQProcessor::probeEngine() const noexcept
{
    return engine->probe();
}

// A scoped counter. hostChanges only ever grows and is reported by hostChangeCount.
// hostChangesRunning is non-zero while any HostChange is alive, and this silences
// currentGestureObserver. Because both are counts, nested changes are handled.
struct EQProcessor::HostChange
{
    explicit HostChange (EQProcessor& p) : processor (p)
    {
        ++processor.hostChanges;
        ++processor.hostChangesRunning;
    }
    ~HostChange() { --processor.hostChangesRunning; }

    EQProcessor& processor;
};

EQProcessor::~EQProcessor()
{
    removeListener (this);
}

const juce::String EQProcessor::getName() const { return "Velqor"; }

// The block size is ignored. The engine gets the rate and the parameters' present bands, output
// gain and bypass flag.
void EQProcessor::prepareToPlay (double sampleRate, int)
{
    publisher->setSampleRate (sampleRate);
    engine->prepare (sampleRate, readBands(), static_cast<double> (outputValue->load()), bypassValue->load() > 0.5f);
}

void EQProcessor::releaseResources() {}

void EQProcessor::updateTrackProperties (const TrackProperties& properties)
{
    // A colour the host does not know comes as transparent black.
    const auto colour = properties.colour.getARGB() != 0 ? std::optional<juce::Colour> (properties.colour) : std::nullopt;
    // The name is trimmed before it is published.
    publisher->setTrack (properties.name.trim(), colour);
}

void EQProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    // The buffer holds the main channels first, then the side-chain's when a host connected one.
    const int mainChannels = getChannelCountOfBus (false, 0);
    const int numChannels = std::min (buffer.getNumChannels(), mainChannels);
    const int numSamples = buffer.getNumSamples();
    // Worked case: stereo main with a connected stereo side-chain gives 4 buffer channels, so side
    // is clamp(4-2, 0, 2) = 2 and starts at channel 2. With the side-chain disabled, its count is
    // 0 and side stays null. A buffer with fewer channels than the main bus clamps to 0.
    const int sideChannels = std::clamp (buffer.getNumChannels() - mainChannels, 0, getBusCount (true) > 1 ? getChannelCountOfBus (true, 1) : 0);
    const float* const* const side = sideChannels > 0 ? buffer.getArrayOfReadPointers() + mainChannels : nullptr;

    // One read of the flag governs both pushes, so a block reaches both analyser feeds or neither.
    const bool feedAnalyzer = analyzer.active.load() && numChannels > 0;
    // Post-EQ samples also go out when only the publisher wants them. Pre-EQ samples go out only
    // while the editor's analyser is active.
    const bool feedPublisher = feedAnalyzer || (analyzer.publishing.load() && numChannels > 0);
    const auto pushInto = [&] (AnalyzerFifo& fifo)
    {
        // A mono main bus passes a null right channel.
        fifo.pushSamples (buffer.getReadPointer (0), numChannels >= 2 ? buffer.getReadPointer (1) : nullptr, numSamples);
    };

    if (feedAnalyzer)
        pushInto (analyzer.preEq);

    // Targets are refreshed from the parameters every block. Bypass is on above 0.5, and solo -1
    // means no band is soloed.
    engine->setTargets (readBands(), static_cast<double> (outputValue->load()), bypassValue->load() > 0.5f, soloBand.load());
    // The engine measures the output's peak as it writes it, instead of a second pass over the buffer.
    const float peak = engine->process (buffer.getArrayOfWritePointers(), numChannels, numSamples, side, sideChannels);
    // The readings change only while some band's dynamic part runs, and once more as the last one stops.
    const bool dynamicsRunning = engine->dynamicsRunning();
    // readingsMoving holds the previous block's state, so the loop writes once more after dynamics
    // stop and leaves the final resting readings. Relaxed stores mean a reader may see fields from
    // different blocks.
    for (int b = 0; b < kNumBands && (dynamicsRunning || readingsMoving); ++b)
    {
        const auto reading = engine->dynamicReading (b);
        auto& shown = dynamicReadings[static_cast<size_t> (b)];
        shown.active.store (reading.active, std::memory_order_relaxed);
        shown.levelDb.store (reading.levelDb, std::memory_order_relaxed);
        shown.gainOffsetDb.store (reading.gainOffsetDb, std::memory_order_relaxed);
    }
    readingsMoving = dynamicsRunning;

    if (feedPublisher)
        pushInto (analyzer.postEq);

    // The largest peak since the editor last took one: a peak in a block no editor tick saw still shows.
    float held = outputPeak.load();
    // The value is only ever raised. On failure, compare_exchange_weak reloads held, and the loop
    // ends once peak is at most held. Example: held 0.3 and peak 0.5 store 0.5, while a peak of
    // 0.2 changes nothing.
    while (peak > held && ! outputPeak.compare_exchange_weak (held, peak))
    {
    }
}

float EQProcessor::takeOutputPeak() noexcept
{
    // Reading and zeroing happen in one atomic step, so a peak stored between them is not lost.
    return outputPeak.exchange (0.0f);
}

double EQProcessor::getTailLengthSeconds() const
{
    // Hosts read the tail when they activate the plug-in and some again when they need it; telling
    // them of a change would mean asking for a restart, which re-prepares and so clicks. So the
    // tail follows the bands for whoever asks, and never falls below what a host may have read
    // for a mild setting before a ringing band was added.
    const double rate = getSampleRate();
    // Before prepareToPlay the sample rate is 0, so 48000 is assumed. Example: bands whose tail is
    // 0.2 s still report 0.5 s.
    return std::max (kLeastTailSeconds, tailSeconds (readBands(), rate > 0.0 ? rate : 48000.0));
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
// currentPreset is -1 for Flat, so it maps to program 0.
int EQProcessor::getCurrentProgram() { return currentPreset.load() + 1; }
void EQProcessor::setCurrentProgram (int program)
{
    // The preset's writes emit gestures, and HostChange keeps them out of the editor's history.
    // Any program at or below 0 gives index -1, which is Flat.
    const HostChange change (*this);
    applyPreset (std::max (program, 0) - 1);
}

const juce::String EQProcessor::getProgramName (int program)
{
    if (program <= 0)
        return "Flat";
    // A program past the table's end names its last preset, matching applyPreset's clamp.
    return getFactoryPresets()[static_cast<size_t> (std::min (program, kNumFactoryPresets) - 1)].name;
}

void EQProcessor::changeProgramName (int, const juce::String&) {}

void EQProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    writeStoredSettings (state, currentSettings());
    writeComparison (state, getProgramState().comparison);
    // If XML cannot be made, destData is left untouched.
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void EQProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // An unreadable blob leaves every parameter and setting as it was.
    auto state = readStateTree (data, sizeInBytes, parameters.state.getType());
    if (! state.isValid())
        return;

    const HostChange change (*this);
    // Legacy band data is converted before anything is read from the tree.
    if (isLegacyState (state))
        convertLegacyBands (state);

    const auto settings = readStoredSettings (state, currentSettings());
    currentPreset.exchange (settings.preset);
    settingsOfEditor.uiWidth.store (settings.uiWidth, std::memory_order_relaxed);
    settingsOfEditor.uiHeight.store (settings.uiHeight, std::memory_order_relaxed);
    settingsOfEditor.analyzerMode.store (settings.analyzerMode, std::memory_order_relaxed);
    settingsOfEditor.analyzerResolution.store (settings.analyzerResolution, std::memory_order_relaxed);
    settingsOfEditor.analyzerSpeed.store (settings.analyzerSpeed, std::memory_order_relaxed);
    settingsOfEditor.displayRange.store (settings.displayRange, std::memory_order_relaxed);
    settingsOfEditor.analyzerRate.store (settings.analyzerRate, std::memory_order_relaxed);
    // The settings and the comparison are taken out of the tree before replaceState sees it.
    removeStoredSettings (state);
    const auto storedComparison = takeComparison (state);
    removeUnreadableParameterValues (state, parameters);
    addUnmentionedParameters (state, parameters);

    // Solo is not stored, so a load always ends with no band soloed.
    soloBand.exchange (-1);

    // The bands first, each in the order the audio thread can follow; the tree would set them in its own order.
    for (int b = 0; b < kNumBands; ++b)
    {
        BandValues values {};
        for (size_t p = 0; p < values.size(); ++p)
        {
            const auto id = bandParameterId (b, static_cast<BandParam> (p));
            const auto stored = readParameterValue (state.getChildWithProperty ("id", id)["value"]);
            // A band value missing or unreadable in the stored tree keeps its present value.
            values[p] = stored.value_or (bandValues[static_cast<size_t> (b)][p]->load());
        }
        // These writes notify the host with no begin or end gesture around them.
        writeBand (b, values, [] (juce::RangedAudioParameter& parameter, float value)
                   { parameter.setValueNotifyingHost (parameter.convertTo0to1 (value)); });
    }

    parameters.replaceState (state);

    // The tree sets only values that differ from the present ones; hosts and the audio thread
    // must see every stored value. The bands' were written above.
    int band = 0;
    BandParam which {};
    // Band parameters are skipped here because bandParameterAt reports them, and writeBand already
    // wrote them. The band and which out-values are not used.
    for (const auto& child : state)
        if (auto* parameter = parameters.getParameter (child["id"].toString()); parameter != nullptr && ! bandParameterAt (parameter->getParameterIndex(), band, which))
            if (const auto value = readParameterValue (child["value"]))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (*value));

    // Read after the parameters are set, so the live setting passed in reflects the loaded values.
    // The lock covers only the assignment.
    const auto loaded = readComparison (storedComparison, parameters, liveSetting());
    const juce::ScopedLock lock (comparisonLock);
    comparison = loaded;
}

StoredSettings EQProcessor::currentSettings() const
{
    // Each field is loaded on its own. Together they are not one consistent snapshot.
    constexpr auto relaxed = std::memory_order_relaxed;
    return { currentPreset.load(), settingsOfEditor.uiWidth.load (relaxed), settingsOfEditor.uiHeight.load (relaxed), settingsOfEditor.analyzerMode.load (relaxed),
             settingsOfEditor.analyzerResolution.load (relaxed), settingsOfEditor.analyzerSpeed.load (relaxed), settingsOfEditor.displayRange.load (relaxed),
             settingsOfEditor.analyzerRate.load (relaxed) };
}

void EQProcessor::applyPreset (int index)
{
    // Solo is cleared before the preset's bands are written.
    soloBand.exchange (-1);

    // Example with 36 presets: index 40 becomes 35, and -5 becomes -1, which is Flat.
    const int presetIndex = index < 0 ? -1 : std::min (index, kNumFactoryPresets - 1);
    if (presetIndex < 0)
        writeBandsToParameters (makeFlatBands(), 0.0);
    else
    {
        const auto& preset = getFactoryPresets()[static_cast<size_t> (presetIndex)];
        writeBandsToParameters (preset.bands, preset.outputDb);
    }

    // The index is recorded only after every parameter is written.
    currentPreset.exchange (presetIndex);
}

void EQProcessor::writeBandsToParameters (const BandSnapshot& bands, double outputDb)
{
    // Each value is written as its own host gesture. The output gain goes last, after every band.
    for (int b = 0; b < kNumBands; ++b)
        writeBand (b, bandParameterValues (bands[static_cast<size_t> (b)]), setParameterNotifyingHost);

    setParameterNotifyingHost (*outputParameter, static_cast<float> (outputDb));
}

bool EQProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto monoOrStereo = [] (const juce::AudioChannelSet& set) { return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo(); };
    // The side-chain may be left out, or be mono or stereo whatever the main buses are.
    const bool sideChainFits = layouts.inputBuses.size() < 2 || layouts.inputBuses[1].isDisabled() || monoOrStereo (layouts.inputBuses[1]);
    // Examples: mono in and out with a stereo side-chain is accepted; stereo in with mono out is
    // rejected; a third input bus is rejected.
    return in == out && monoOrStereo (out) && layouts.inputBuses.size() <= 2 && layouts.outputBuses.size() == 1 && sideChainFits;
}

BandSnapshot EQProcessor::getBandSettings() const noexcept
{
    return readBands();
}

BandSnapshot EQProcessor::readBands() const noexcept
{
    // Truncates a stored float and clamps it to a valid choice. Example: 2.4 becomes 2, 7.0 with 5
    // shapes becomes 4, and -1 becomes 0.
    const auto index = [] (float raw, int highest) { return std::clamp (static_cast<int> (raw), 0, highest); };

    BandSnapshot bands {};
    for (size_t b = 0; b < bands.size(); ++b)
    {
        const auto& raw = bandValues[b];
        auto& band = bands[b];
        // "used" first: writers turn a band on only after its other values are in place, so a band
        // read as used is read with the values it was turned on with.
        band.used = raw[paramIndex (BandParam::used)]->load() > 0.5f;
        band.freq = static_cast<double> (raw[paramIndex (BandParam::freq)]->load());
        band.gain = static_cast<double> (raw[paramIndex (BandParam::gain)]->load());
        band.q = static_cast<double> (raw[paramIndex (BandParam::q)]->load());
        band.on = raw[paramIndex (BandParam::on)]->load() > 0.5f;
        band.type = static_cast<FilterShape> (index (raw[paramIndex (BandParam::type)]->load(), kNumShapes - 1));
        // The slope parameter is an index into kSlopeChoicesDbPerOct, not a dB value.
        band.slopeDbPerOct = kSlopeChoicesDbPerOct[static_cast<size_t> (index (raw[paramIndex (BandParam::slope)]->load(), static_cast<int> (kSlopeChoicesDbPerOct.size()) - 1))];
        band.place = static_cast<StereoPlacement> (index (raw[paramIndex (BandParam::place)]->load(), kNumPlacements - 1));
        band.dynamic.on = raw[paramIndex (BandParam::dynamic)]->load() > 0.5f;
        band.dynamic.thresholdDb = static_cast<double> (raw[paramIndex (BandParam::threshold)]->load());
        band.dynamic.rangeDb = static_cast<double> (raw[paramIndex (BandParam::range)]->load());
        band.dynamic.attackMs = static_cast<double> (raw[paramIndex (BandParam::attack)]->load());
        band.dynamic.releaseMs = static_cast<double> (raw[paramIndex (BandParam::release)]->load());
        band.dynamic.source = static_cast<DynamicSource> (index (raw[paramIndex (BandParam::detector)]->load(), kNumDynamicSources - 1));
    }
    return bands;
}

int EQProcessor::addBand (FilterShape shape, double freq, double gain, double q)
{
    const auto bands = readBands();
    // Takes the lowest-numbered free band. When all kNumBands bands are in use it returns -1 and
    // writes nothing.
    const auto free = std::find_if (bands.begin(), bands.end(), [] (const BandSettings& b) { return ! b.used; });
    if (free == bands.end())
        return -1;

    const int band = static_cast<int> (std::distance (bands.begin(), free));

    BandSettings added;
    added.type = shape;
    added.freq = freq;
    // A shape without gain is stored with 0 dB, whatever was passed. A shape with a slope starts
    // at 24 dB/oct, and others keep 12.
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
    // Clears solo only when this band is the soloed one. A solo on any other band is kept.
    soloBand.compare_exchange_strong (soloed, -1);
    // Only used is cleared. The band's other values stay in the parameters.
    setBandParameter (band, BandParam::used, 0.0f);
}

void EQProcessor::setBandParameter (int band, BandParam parameter, float plainValue)
{
    // An out-of-range band is ignored. This call wraps its own gesture; the begin/write/end trio
    // below is for drags that span many writes.
    if (juce::isPositiveAndBelow (band, kNumBands))
        setParameterNotifyingHost (bandParameter (band, parameter), plainValue);
}

void EQProcessor::beginBandGesture (int band, BandParam parameter)
{
    if (juce::isPositiveAndBelow (band, kNumBands))
        bandParameter (band, parameter).beginChangeGesture();
}

void EQProcessor::writeBandParameter (int band, BandParam parameter, float plainValue)
{
    if (juce::isPositiveAndBelow (band, kNumBands))
    {
        auto& p = bandParameter (band, parameter);
        // No gesture is opened here, so the caller must bracket it with beginBandGesture and
        // endBandGesture.
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }
}

void EQProcessor::endBandGesture (int band, BandParam parameter)
{
    if (juce::isPositiveAndBelow (band, kNumBands))
        bandParameter (band, parameter).endChangeGesture();
}

juce::RangedAudioParameter& EQProcessor::bandParameter (int band, BandParam parameter)
{
    // The band is not checked, so the caller must pass a band from 0 to kNumBands-1.
    return *bandParameters[static_cast<size_t> (band)][paramIndex (parameter)];
}

int EQProcessor::getSoloBand() const noexcept
{
    return soloBand.load();
}

void EQProcessor::setSoloBand (int band)
{
    // Any out-of-range band, such as -1 or kNumBands, turns solo off.
    soloBand.store (juce::isPositiveAndBelow (band, kNumBands) ? band : -1);
}

int EQProcessor::getCurrentPresetIndex() const noexcept
{
    return currentPreset.load();
}

void EQProcessor::applyPresetFromEditor (int index)
{
    applyPreset (index);
    // applyPreset does not tell the host the program changed, so the editor path does it here. The
    // host's own setCurrentProgram path does not.
    updateHostDisplay (juce::AudioProcessor::ChangeDetails {}.withProgramChanged (true));
}

void EQProcessor::switchSetting()
{
    const auto live = liveSetting();
    Setting next;
    {
        const juce::ScopedLock lock (comparisonLock);
        // The other slot receives the live values, and the old other slot becomes the setting to
        // apply. The values are applied after the lock is released.
        next = std::exchange (comparison.other, live);
        comparison.bLive = ! comparison.bLive;
    }
    applySetting (next);
}

void EQProcessor::copyLiveToOther()
{
    // The live values are read before the lock is taken.
    const auto live = liveSetting();
    const juce::ScopedLock lock (comparisonLock);
    comparison.other = live;
}

ProgramState EQProcessor::getProgramState() const
{
    const juce::ScopedLock lock (comparisonLock);
    // The preset is read inside the lock with the comparison, so the two are returned together.
    return { currentPreset.load(), comparison };
}

void EQProcessor::setProgramState (const ProgramState& state)
{
    {
        const juce::ScopedLock lock (comparisonLock);
        comparison = state.comparison;
    }
    // The host display updates only if the preset actually changed.
    setPresetNotifyingHost (state.preset);
}

Setting EQProcessor::liveSetting() const
{
    Setting setting;
    for (size_t b = 0; b < setting.bands.size(); ++b)
        for (size_t p = 0; p < kParametersPerBand; ++p)
            setting.bands[b][p] = heldValue (*bandParameters[b][p]);
    setting.outputDb = heldValue (*outputParameter);
    setting.preset = currentPreset.load();
    return setting;
}

void EQProcessor::applySetting (const Setting& setting)
{
    // Solo is cleared, and values are written exactly so the stored plain values come back
    // unchanged.
    soloBand.exchange (-1);
    for (int b = 0; b < kNumBands; ++b)
        writeBand (b, setting.bands[static_cast<size_t> (b)], setParameterExactly);
    setParameterExactly (*outputParameter, setting.outputDb);
    setPresetNotifyingHost (setting.preset);
}

void EQProcessor::setPresetNotifyingHost (int preset)
{
    // exchange returns the old index, so an unchanged preset sends no host update.
    if (currentPreset.exchange (preset) != preset)
        updateHostDisplay (juce::AudioProcessor::ChangeDetails {}.withProgramChanged (true));
}

EditHistory& EQProcessor::editHistory() noexcept
{
    return history;
}

void EQProcessor::setGestureObserver (GestureObserver* observer)
{
    gestureObserver = observer;
}

int EQProcessor::hostChangeCount() const noexcept
{
    return hostChanges.load();
}

void EQProcessor::restoreValues (const std::vector<ParameterValue>& values)
{
    // A band given several values takes them as a program's band does; a single value goes back
    // the way the edit that changed it went.
    int band = 0;
    BandParam which {};
    // Counts restored values per band. Example: freq and gain for band 3 give a count of 2, so the
    // band is written whole through writeBand. A lone gain for band 3 is written directly.
    std::array<int, kNumBands> valuesPerBand {};
    for (const auto& v : values)
        if (bandParameterAt (v.parameter, band, which))
            ++valuesPerBand[static_cast<size_t> (band)];

    std::array<BandValues, kNumBands> bands {};
    for (size_t b = 0; b < bands.size(); ++b)
        for (size_t p = 0; p < kParametersPerBand; ++p)
            bands[b][p] = heldValue (*bandParameters[b][p]);

    for (const auto& v : values)
    {
        if (bandParameterAt (v.parameter, band, which) && valuesPerBand[static_cast<size_t> (band)] > 1)
            bands[static_cast<size_t> (band)][paramIndex (which)] = v.value;
        else if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (getParameters()[v.parameter]))
            setParameterExactly (*parameter, v.value);
    }

    // writeBand may clear used first, and then the final used write differs from the held value,
    // so used is still turned back on.
    const auto writeIfChanged = [] (juce::RangedAudioParameter& parameter, float value)
    {
        if (heldValue (parameter) != value)
            setParameterExactly (parameter, value);
    };
    for (int b = 0; b < kNumBands; ++b)
        if (valuesPerBand[static_cast<size_t> (b)] > 1)
            writeBand (b, bands[static_cast<size_t> (b)], writeIfChanged);
}

void EQProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (auto* observer = currentGestureObserver())
        observer->gestureBegan (index, heldValueOf (index));
}

void EQProcessor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (auto* observer = currentGestureObserver())
        observer->gestureEnded (index, heldValueOf (index));
}

GestureObserver* EQProcessor::currentGestureObserver() const noexcept
{
    // Gestures on any other thread, or during a program change or state load, give null and are
    // not recorded.
    return juce::MessageManager::existsAndIsCurrentThread() && hostChangesRunning.load() == 0 ? gestureObserver : nullptr;
}

float EQProcessor::heldValueOf (int index) const
{
    const auto* parameter = dynamic_cast<const juce::RangedAudioParameter*> (getParameters()[index]);
    // An index that is not a ranged parameter reads as 0.
    return parameter != nullptr ? heldValue (*parameter) : 0.0f;
}

double EQProcessor::processingRate() const noexcept
{
    return getSampleRate();
}

DynamicReading EQProcessor::dynamicReading (int band) const noexcept
{
    // An out-of-range band returns a default-constructed reading.
    if (! juce::isPositiveAndBelow (band, kNumBands))
        return {};
    constexpr auto relaxed = std::memory_order_relaxed;
    const auto& shown = dynamicReadings[static_cast<size_t> (band)];
    return { shown.active.load (relaxed), shown.levelDb.load (relaxed), shown.gainOffsetDb.load (relaxed) };
}

template <typename Write>
void EQProcessor::writeBand (int band, const BandValues& values, Write&& write)
{
    const auto& raw = bandValues[static_cast<size_t> (band)];
    const auto parameter = [this, band] (BandParam p) -> juce::RangedAudioParameter& { return bandParameter (band, p); };
    // Compared as the parameter will hold it: a stored 2.4 is choice 2, no change of shape.
    const auto differs = [&] (BandParam p)
    {
        auto& param = parameter (p);
        const auto i = paramIndex (p);
        // Compares through a round trip into and out of the range. Example: a stored type of 2.4
        // becomes choice 2, so it matches a held 2 and counts as no change.
        return raw[i]->load() != param.convertFrom0to1 (param.convertTo0to1 (values[i]));
    };

    // The engine adopts a band in the block where it turns used, and a block may run between any
    // two of these writes: the band is out of use while its shape, slope or placement change, and
    // turned on only once all of its values are in place.
    const bool usedBefore = raw[paramIndex (BandParam::used)]->load() > 0.5f;
    const bool usedAfter = values[paramIndex (BandParam::used)] > 0.5f;
    // Example: a used band changing from one shape to another writes used 0, then every other
    // value, then used 1. A change of gain alone never toggles used. A band that was unused skips
    // this step.
    if (usedBefore && (! usedAfter || differs (BandParam::type) || differs (BandParam::slope) || differs (BandParam::place)))
        write (parameter (BandParam::used), 0.0f);

    for (size_t p = 0; p < values.size(); ++p)
        if (p != paramIndex (BandParam::used))
            write (parameter (static_cast<BandParam> (p)), values[p]);
    // used is written last, whatever the write function.
    write (parameter (BandParam::used), values[paramIndex (BandParam::used)]);
}

void EQProcessor::setNormalisedNotifyingHost (juce::RangedAudioParameter& parameter, float normalisedValue)
{
    // Each call forms one gesture, so the listener callbacks pass it to the gesture observer as a
    // single edit.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}

void EQProcessor::setParameterNotifyingHost (juce::RangedAudioParameter& parameter, float plainValue)
{
    // The plain value goes through the parameter's range, so it may be snapped to that range's
    // interval.
    setNormalisedNotifyingHost (parameter, parameter.convertTo0to1 (plainValue));
}

void EQProcessor::setParameterExactly (juce::RangedAudioParameter& parameter, float plainValue)
{
    setNormalisedNotifyingHost (parameter, normalisedFor (parameter, plainValue));
}
} // namespace velqor
