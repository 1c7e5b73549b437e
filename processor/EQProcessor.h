#pragma once

#include "processor/AnalyzerFifo.h"
#include "processor/BandSettings.h"
#include "processor/EQEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

struct StoredSettings;

// The plug-in's audio processor: host parameters, band operations, the DSP engine, the analyser
// feed, factory programs and saved state. Everything that outlives an editor lives here.
class EQProcessor : public juce::AudioProcessor,
                    private juce::AudioProcessorValueTreeState::Listener,
                    protected juce::AsyncUpdater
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

    // Band operations. getBandSettings is also read by the audio thread; the others are for the message thread.
    BandSnapshot getBandSettings() const noexcept;
    int addBand (int shape, double freq, double gain, double q);
    void removeBand (int band);
    void setBandParameter (int band, const char* suffix, float value);

    // Presets: a negative index applies Flat, indices above the table's end its last entry.
    void applyPreset (int index);
    void writeBandsToParameters (const BandSnapshot& bands, double outputDb);

    // The largest output peak since the last call, which resets it. For the editor's meter.
    float takeOutputPeak() noexcept;

    juce::AudioProcessorValueTreeState parameters;

    std::atomic<int> currentPreset { -1 };
    std::atomic<float> outputPeak { 0.0f };
    AnalyzerFifo preEqFifo, postEqFifo;
    std::atomic<int> soloBand { -1 };
    std::atomic<bool> analyzerActive { false };

    // Editor settings saved with the state. The editor writes them on the message thread while a
    // host may save or load the state on another; each is a value of its own, so relaxed order will do.
    std::atomic<int> uiWidth { 1120 };
    std::atomic<int> uiHeight { 700 };
    std::atomic<int> analyzerMode { 2 };
    std::atomic<int> analyzerResolution { 2 };
    std::atomic<int> analyzerSpeed { 1 };
    std::atomic<int> displayRange { 2 };

    EQEngine engine;

protected:
    // Called on the message thread when the tail that getTailLengthSeconds reports has changed
    // through a band edit made on that thread. The plug-in format layer tells the host.
    virtual void tailLengthChanged() {}

private:
    using BandValues = std::array<float, 8>;

    StoredSettings currentSettings() const;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    // Writes one band's plain values (in band parameter order) through `write (parameter, value)`.
    template <typename Write>
    void writeBand (int band, const BandValues& values, Write&& write);

    // Sets one parameter to a plain value as one complete host gesture.
    static void setParameterNotifyingHost (juce::RangedAudioParameter& parameter, float plainValue);

    std::array<std::array<std::atomic<float>*, 8>, kNumBands> bandValues {};
    std::atomic<float>* outputValue = nullptr;
    std::atomic<float>* bypassValue = nullptr;
    juce::AudioProcessorParameter* bypassParameter = nullptr;
    double reportedTail = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQProcessor)
};
