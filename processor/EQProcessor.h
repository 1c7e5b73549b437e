#pragma once

#include "processor/AnalyzerFifo.h"
#include "processor/BandControl.h"
#include "processor/BandSettings.h"
#include "processor/EditHistory.h"
#include "processor/EditorSettings.h"
#include "processor/EngineProbe.h"
#include "processor/TrackPublisher.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

namespace velqor
{
class EQEngine;
struct StoredSettings;

// The plug-in's audio processor: host parameters, band operations, the DSP engine, the analyser
// feed, factory programs and saved state. Everything that outlives an editor lives here.
class EQProcessor : public juce::AudioProcessor,
                    public BandControl,
                    private juce::AudioProcessorListener
{
public:
    EQProcessor();
    ~EQProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool supportsMPE() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int program) override;
    const juce::String getProgramName (int program) override;
    void changeProgramName (int program, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    // The host's name and colour of the track the instance is on, for the other instances.
    void updateTrackProperties (const TrackProperties&) override;

    // Band operations, for the message thread; getBandSettings is also read by the audio thread.
    BandSnapshot getBandSettings() const noexcept override;
    int addBand (FilterShape, double freq, double gain, double q) override;
    void removeBand (int band) override;
    void setBandParameter (int band, BandParam, float plainValue) override;
    void beginBandGesture (int band, BandParam) override;
    void writeBandParameter (int band, BandParam, float plainValue) override;
    void endBandGesture (int band, BandParam) override;
    juce::RangedAudioParameter& bandParameter (int band, BandParam) override;
    int getSoloBand() const noexcept override;
    void setSoloBand (int band) override;
    int getCurrentPresetIndex() const noexcept override;
    void applyPresetFromEditor (int index) override;
    void switchSetting() override;
    void copyLiveToOther() override;
    ProgramState getProgramState() const override;
    void setProgramState (const ProgramState&) override;
    EditHistory& editHistory() noexcept override;
    void setGestureObserver (GestureObserver*) override;
    int hostChangeCount() const noexcept override;
    void restoreValues (const std::vector<ParameterValue>&) override;
    double processingRate() const noexcept override;
    DynamicReading dynamicReading (int band) const noexcept override;

    // Presets: a negative index applies Flat, indices above the table's end its last entry.
    void applyPreset (int index);
    void writeBandsToParameters (const BandSnapshot& bands, double outputDb);

    // The largest output peak since the last call, which resets it. For the editor's meter.
    float takeOutputPeak() noexcept;

    juce::AudioProcessorValueTreeState& parameterState() noexcept { return parameters; }
    const juce::AudioProcessorValueTreeState& parameterState() const noexcept { return parameters; }
    // The signal before and after the EQ for the editor's analyser, fed while the editor asks.
    AnalyzerFeed& analyzerFeed() noexcept { return analyzer; }
    // This instance's spectrum for the other instances' windows, and their catalogue.
    TrackPublisher& trackPublisher() noexcept { return *publisher; }
    EditorSettings& editorSettings() noexcept { return settingsOfEditor; }
    const EditorSettings& editorSettings() const noexcept { return settingsOfEditor; }
    OtherTracksChoice& otherTracksChoice() noexcept { return tracksChoice; }
    // What the engine's smoothing has reached; for tests, on the thread that processes.
    EngineProbe probeEngine() const noexcept;

private:
    juce::AudioProcessorValueTreeState parameters;

    std::atomic<int> currentPreset { -1 };
    std::atomic<float> outputPeak { 0.0f };
    AnalyzerFeed analyzer;
    std::unique_ptr<TrackPublisher> publisher;
    std::atomic<int> soloBand { -1 };
    // What each band's dynamic part did in the last block, for the window.
    struct SharedReading
    {
        std::atomic<bool> active { false };
        std::atomic<float> levelDb { -120.0f }, gainOffsetDb { 0.0f };
    };
    std::array<SharedReading, kNumBands> dynamicReadings;
    bool readingsMoving = false; // audio thread only
    EditorSettings settingsOfEditor;
    OtherTracksChoice tracksChoice;
    std::unique_ptr<EQEngine> engine;

    StoredSettings currentSettings() const;

    // The setting in the parameters, as A/B keeps it.
    Setting liveSetting() const;
    // Writes a setting into the parameters exactly, as a program is written.
    void applySetting (const Setting&);
    void setPresetNotifyingHost (int preset);

    // The plug-in's own gestures, passed on to the window's history. Automation may call the
    // value callback on the audio thread, which does nothing.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    // The observer a gesture goes to now: none on another thread or during a host change.
    GestureObserver* currentGestureObserver() const noexcept;
    float heldValueOf (int index) const;

    // A program change or a state load by the host, for as long as it lasts.
    struct HostChange;

    // Writes one band's plain values (in band parameter order) through `write (parameter, value)`.
    template <typename Write>
    void writeBand (int band, const BandValues& values, Write&& write);

    // Set one parameter as one complete host gesture: to a normalised value, to a plain value
    // through the range, or to a plain value exactly as a parameter held it.
    static void setNormalisedNotifyingHost (juce::RangedAudioParameter& parameter, float normalisedValue);
    static void setParameterNotifyingHost (juce::RangedAudioParameter& parameter, float plainValue);
    static void setParameterExactly (juce::RangedAudioParameter& parameter, float plainValue);

    BandSnapshot readBands() const noexcept;

    std::array<std::array<std::atomic<float>*, kParametersPerBand>, kNumBands> bandValues {};
    std::array<std::array<juce::RangedAudioParameter*, kParametersPerBand>, kNumBands> bandParameters {};
    std::atomic<float>* outputValue = nullptr;
    std::atomic<float>* bypassValue = nullptr;
    juce::RangedAudioParameter* outputParameter = nullptr;
    juce::AudioProcessorParameter* bypassParameter = nullptr;

    // Written on the message thread, read there and wherever the host saves or loads the state.
    juce::CriticalSection comparisonLock;
    Comparison comparison;

    // The history and its observer belong to the message thread; the counts are also written
    // wherever the host changes the program or loads a state.
    EditHistory history;
    GestureObserver* gestureObserver = nullptr;
    std::atomic<int> hostChanges { 0 }, hostChangesRunning { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQProcessor)
};
} // namespace velqor
