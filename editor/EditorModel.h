#pragma once

#include "processor/BandControl.h"
#include "processor/EditHistory.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace velqor
{
// What changed since the pieces last heard, so that each redoes and repaints only its share.
struct ModelChange
{
    std::uint32_t bands = 0; // bit b: band b's settings
    bool selection = false;
    bool solo = false;

    bool any() const noexcept { return bands != 0 || selection || solo; }
};

// The editor's view of the bands: the snapshot it draws from, the selection and the solo, and
// every band operation of the window, each written once here, with their undo and redo. Pieces
// read it, call its operations and listen to it; the editor's tick calls refresh. Message thread
// only.
class EditorModel : private GestureObserver
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void modelChanged (const ModelChange&) = 0;
    };

    // Edits made while one lives come from one turn of the mouse wheel: turns of one value that
    // follow each other closely are one step of the history.
    class WheelTurn
    {
    public:
        explicit WheelTurn (EditorModel&);
        ~WheelTurn();

    private:
        EditHistory& history;
        JUCE_DECLARE_NON_COPYABLE (WheelTurn)
    };

    explicit EditorModel (BandControl&);
    ~EditorModel() override;

    BandControl& control() noexcept { return processor; }
    const BandSnapshot& bands() const noexcept { return snapshot; }
    // Band 0..11 of the snapshot.
    const BandSettings& band (int index) const noexcept { return snapshot[static_cast<size_t> (index)]; }
    // False for an index outside the bands.
    bool isUsed (int index) const noexcept;
    int selectedBand() const noexcept { return selected; }
    int soloBand() const noexcept { return processor.getSoloBand(); }
    double processingRate() const noexcept { return processor.processingRate(); }

    // Selects band 0..11, or none with -1; a band not in use counts as none. Ends another band's solo.
    void selectBand (int index);
    // Adds a band, shows it at once and selects it; -1 when every slot is in use.
    int addBand (FilterShape, double freq, double gain, double q);
    // Takes the band out of use, ends any solo and clears the selection.
    void removeBand (int index);
    // Solos the band, or ends its solo; toggling moves a solo to the band or ends it there.
    void setSolo (int index, bool on);
    void toggleSolo (int index);
    // One value as one host gesture, shown at once.
    void setBandValue (int index, BandParam, float plainValue);
    // Applies factory preset `index` (-1: Flat) as the host's program; clears selection and solo.
    void applyPreset (int index);
    int currentPreset() const noexcept { return processor.getCurrentPresetIndex(); }

    // A/B: whether B is the live setting; switching to the other one, or making it a copy of the
    // live one, as one step of the history each.
    bool isBLive() const { return processor.getProgramState().comparison.bLive; }
    void switchSetting();
    void copyLiveToOther();

    // The window's edits taken back and made again, each as it was made: every value it changed
    // through the parameters with the host told, the preset and the comparison.
    bool canUndo() const { return processor.editHistory().canUndo(); }
    bool canRedo() const { return processor.editHistory().canRedo(); }
    void undo();
    void redo();

    // The tick: reads the bands and the solo, drops a selection or a solo whose band the host took
    // out of use, and tells the listeners what changed.
    void refresh();

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

private:
    // One edit of the window: what it writes while it lives is one step of the history, with any
    // change of the preset or the comparison.
    class Edit;

    // Reads, applies the rules of selection and solo, and tells the listeners; `change` holds what
    // the caller changed already.
    void update (ModelChange change);

    void gestureBegan (int parameter, float value) override;
    void gestureEnded (int parameter, float value) override;
    // The history, cleared first if the host has changed the program or loaded a state since.
    EditHistory& currentHistory();
    // Puts a step's values back: those before it, or with `after` those it made.
    void restore (const std::optional<EditStep>&, bool after);

    BandControl& processor;
    BandSnapshot snapshot;
    int selected = -1;
    int shownSolo = -1;
    bool restoring = false;
    juce::ListenerList<Listener> listeners;
};
} // namespace velqor
