#include "editor/EQEditor.h"

#include "processor/EQProcessor.h"

EQEditor::EQEditor (EQProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      bandSnapshot (p.getBandSettings()),
      graph (*this),
      bandPanel (*this)
{
    setLookAndFeel (&theme);
    addAndMakeVisible (graph);
    addAndMakeVisible (bandPanel);
    setSize (1120, 700);
    refreshFromProcessor();
    startTimerHz (60);
}

EQEditor::~EQEditor()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

void EQEditor::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

void EQEditor::resized()
{
    auto area = getLocalBounds();
    area.removeFromTop (56);
    bandPanel.setBounds (area.removeFromBottom (138));
    graph.setBounds (area.reduced (14, 10));
}

bool EQEditor::keyPressed (const juce::KeyPress&)
{
    return false;
}

void EQEditor::timerCallback()
{
    refreshFromProcessor();
}

void EQEditor::refreshFromProcessor()
{
    bandSnapshot = processor.getBandSettings();
    bandPanel.refresh();
    graph.repaint();
}

void EQEditor::selectBand (int index)
{
    selectedBand = index;
    bandPanel.refresh();
    graph.repaint();
}
