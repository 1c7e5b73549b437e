/*
 * Tests the preset and analyser menus, the preset stepping buttons, the preset label and the
 * display-range box. Each test builds a menu, reads it back as a plain tree of entries, or feeds a
 * result id to a handler. Menus are flattened through entriesOf, so assertions compare ids, texts,
 * ticks and submenus rather than juce menu objects. Handler tests build a fresh EQProcessor and
 * EQEditor for each case, call the handler, and check the processor's settings. They also check,
 * after refreshFromProcessor, what the editor shows, because the editor follows the processor only
 * on a tick. The other-tracks test runs three processors in one process so that each sees the
 * others through the user's catalogue.
 */
#include "editor/EQEditor.h"
#include "editor/PresetMenus.h"
#include "processor/EQProcessor.h"
#include "processor/FactoryPresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace velqor
{
namespace
{
// A menu item copied into plain values, with its submenu copied recursively, so tests can index
// and compare entries without walking a juce::PopupMenu.
struct MenuEntry
{
    int id;
    juce::String text;
    bool ticked, enabled, separator;
    std::vector<MenuEntry> subMenu;
};

// Walks the menu in order with MenuItemIterator and recurses into each submenu. Separators come
// through as entries with separator set, so the indices used in the tests count them.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.itemID, item.text, item.isTicked, item.isEnabled, item.isSeparator,
                             item.subMenu != nullptr ? entriesOf (*item.subMenu) : std::vector<MenuEntry> {} });
    }
    return entries;
}

// Finds a factory preset by name so tests need not hard-code table positions. A missing name
// records a failure but returns -1, the index the tests elsewhere use for Flat.
int presetIndex (const char* name)
{
    const auto& presets = getFactoryPresets();
    for (int i = 0; i < kNumFactoryPresets; ++i)
        if (juce::String (presets[static_cast<size_t> (i)].name) == name)
            return i;
    ADD_FAILURE() << name;
    return -1;
}

// Index of the first band marked used, or -1 when none is, giving the solo test a band that exists
// to select.
int firstUsedBand (const EQProcessor& processor)
{
    const auto bands = processor.getBandSettings();
    for (int b = 0; b < kNumBands; ++b)
        if (bands[static_cast<size_t> (b)].used)
            return b;
    return -1;
}

// The label follows the processor only on an editor tick, so this runs refreshFromProcessor before
// reading the button text. Without the tick it would read the label from before the change.
juce::String labelAfterTick (EQEditor& editor)
{
    editor.refreshFromProcessor();
    return editor.topBar().presetButton.getButtonText();
}

// Counts the program changes the host is told about.
struct HostDisplay : juce::AudioProcessorListener
{
    int programChanges = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    // Counts only notifications with programChanged set, so other changes cannot raise the count
    // that tests expect to be exactly one per menu choice.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        programChanges += details.programChanged ? 1 : 0;
    }
};
} // namespace

//==============================================================================
TEST (PresetMenu, FlatThenOneSubMenuPerCategoryWithItsPresets)
{
    // Vocal Air is made current so the loop below can check that only that preset carries a tick.
    const int current = presetIndex ("Vocal Air");
    const auto entries = entriesOf (buildPresetMenu (current));
    // Flat plus one submenu for each of the six categories.
    ASSERT_EQ (entries.size(), 7u);

    EXPECT_EQ (entries[0].id, 1);
    EXPECT_EQ (entries[0].text, "Flat (no bands)");
    EXPECT_FALSE (entries[0].ticked);

    const char* categories[] { "Drums", "Bass", "Vocals", "Instruments", "Mix bus", "Creative" };
    const auto& presets = getFactoryPresets();
    // next walks the factory table in order across all submenus, and the nth preset overall has id
    // 2 + n, id 1 being Flat. With six categories of six, ids run from 2 to 37.
    int next = 0;
    for (size_t c = 0; c < 6; ++c)
    {
        const auto& sub = entries[c + 1];
        EXPECT_EQ (sub.text, categories[c]);
        EXPECT_TRUE (sub.enabled);
        EXPECT_FALSE (sub.ticked);
        ASSERT_EQ (sub.subMenu.size(), 6u) << categories[c];
        for (const auto& item : sub.subMenu)
        {
            EXPECT_EQ (item.id, 2 + next);
            EXPECT_EQ (item.text, presets[static_cast<size_t> (next)].name);
            EXPECT_TRUE (item.enabled);
            EXPECT_EQ (item.ticked, next == current) << item.text;
            ++next;
        }
    }

    // Index -1 means no preset, which ticks the Flat line instead.
    EXPECT_TRUE (entriesOf (buildPresetMenu (-1))[0].ticked);
}

TEST (AnalyzerMenu, ModesResolutionSpeedAndRateWithTheirTicks)
{
    // The arguments are the mode, resolution, speed and rate indices. Mode 1 ticks the second mode
    // line, resolution 3 the last resolution, speed 0 the first speed and rate 2 the last rate.
    const auto entries = entriesOf (buildAnalyzerMenu (1, 3, 0, 2));
    ASSERT_EQ (entries.size(), 9u);

    // Mode ids are the mode index plus one, so result 1 is mode 0 and id 0 stays free for a
    // dismissed menu.
    const std::pair<int, const char*> modes[] { { 1, "Off" }, { 2, "Post EQ" }, { 3, "Pre + post EQ" } };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (entries[i].id, modes[i].first);
        EXPECT_EQ (entries[i].text, modes[i].second);
        EXPECT_EQ (entries[i].ticked, i == 1);
    }
    EXPECT_TRUE (entries[3].separator);

    // Checks a submenu's ids and texts and that only the item at the given position is ticked. The
    // submenus take ids in tens: 10 + resolution, 20 + speed, 30 + rate.
    const auto expectSubMenu = [&entries] (size_t index, const char* title, std::vector<std::pair<int, const char*>> items, size_t ticked)
    {
        SCOPED_TRACE (title);
        EXPECT_EQ (entries[index].text, title);
        const auto& subMenu = entries[index].subMenu;
        ASSERT_EQ (subMenu.size(), items.size());
        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ (subMenu[i].id, items[i].first);
            EXPECT_EQ (subMenu[i].text, items[i].second);
            EXPECT_EQ (subMenu[i].ticked, i == ticked);
        }
    };
    // The resolution labels give the FFT size 1 << (11 + index), so index 0 gives 2048 and index 3
    // gives 16384.
    expectSubMenu (4, "Resolution", { { 10, "Low (2048)" }, { 11, "Medium (4096)" }, { 12, "High (8192)" }, { 13, "Maximum (16384)" } }, 3);
    expectSubMenu (5, "Speed", { { 20, "Fast" }, { 21, "Medium" }, { 22, "Slow" } }, 0);
    expectSubMenu (6, "Display rate", { { 30, "60 frames a second" }, { 31, "30 frames a second" }, { 32, "15 frames a second" } }, 2);
    EXPECT_TRUE (entries[7].separator);
    EXPECT_EQ (entries[8].text, "Other tracks");
}

// The "Other tracks" submenu: each listed track a switch under its name, or one disabled line when
// there is none, then the masking view's switch.
TEST (AnalyzerMenu, OtherTracksListsEachTrackWithItsSwitchOrSaysThereIsNone)
{
    // One menu build: the listed tracks, whether masking is shown, and the expected submenu lines,
    // where empty text stands for the separator.
    struct Case
    {
        std::vector<OtherTracks::MenuEntry> listed;
        bool showMasking;
        std::vector<std::pair<juce::String, bool>> items; // text, ticked; "" for the separator
        bool firstEnabled;
    };
    const Case cases[] {
        { {}, true, { { "No other instance is open", false }, { "", false }, { "Show masking", true } }, false },
        { { { 7, "Bass", true }, { 9, "Velqor 3", false } }, false,
          { { "Bass", true }, { "Velqor 3", false }, { "", false }, { "Show masking", false } }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.listed.size());
        // The other-tracks submenu is the last top-level entry, so back() reaches it.
        const auto tracks = entriesOf (buildAnalyzerMenu (1, 2, 1, 1, c.listed, c.showMasking)).back();
        ASSERT_EQ (tracks.text, "Other tracks");
        ASSERT_EQ (tracks.subMenu.size(), c.items.size());
        for (size_t i = 0; i < c.items.size(); ++i)
        {
            EXPECT_EQ (tracks.subMenu[i].separator, c.items[i].first.isEmpty());
            if (c.items[i].first.isNotEmpty())
            {
                EXPECT_EQ (tracks.subMenu[i].text, c.items[i].first);
                EXPECT_EQ (tracks.subMenu[i].ticked, c.items[i].second);
            }
        }
        // Only the placeholder line for an empty list is disabled; a real track's line is enabled.
        EXPECT_EQ (tracks.subMenu[0].enabled, c.firstEnabled);
    }
}

// Three processors in one process, on the user's own catalogue: A's menu lists B under its host's
// name and C as "Velqor N", never A itself. Choosing B makes A analyse its own spectrum and B
// publish its, outlives A's window, and is dropped when chosen again. Other instances of the
// user may be listed meanwhile, so B and C are looked for by their ids.
TEST (AnalyzerMenu, OtherTracksListsTheOtherInstancesAndTheChoiceOutlivesTheWindow)
{
    EQProcessor a, b, c;
    // The process id makes B's name unique to this test process, so the name match below cannot
    // hit a track listed from elsewhere.
    const auto bassName = "Bass " + std::to_string (getpid());
    juce::AudioProcessor::TrackProperties track;
    track.name = bassName;
    track.colour = juce::Colours::orange;
    b.updateTrackProperties (track);
    // Each publisher is updated once before A's editor is built, so the list read below already
    // holds B and C.
    for (auto* processor : { &a, &b, &c })
        processor->trackPublisher().update (48000.0, 0.1);

    auto editor = std::make_unique<EQEditor> (a);
    const auto listed = editor->otherTracks().menuEntries();
    // An id missing from the list maps to listed.size(), one past the end, which the assertions
    // use to mean absent.
    const auto indexOf = [&listed] (std::uint64_t id) {
        return static_cast<int> (std::find_if (listed.begin(), listed.end(), [id] (const auto& e) { return e.id == id; }) - listed.begin());
    };
    const auto idOf = [] (EQProcessor& p) { return p.trackPublisher().openCatalogue().getId(); };
    const int bIndex = indexOf (idOf (b)), cIndex = indexOf (idOf (c));
    ASSERT_LT (bIndex, static_cast<int> (listed.size()));
    ASSERT_LT (cIndex, static_cast<int> (listed.size()));
    EXPECT_EQ (indexOf (idOf (a)), static_cast<int> (listed.size())) << "this instance is not listed";
    EXPECT_EQ (listed[static_cast<size_t> (bIndex)].name, juce::String (bassName));
    // An instance without a track name is named from its slot, counted from 1: slot 0 shows as
    // "Velqor 1".
    EXPECT_EQ (listed[static_cast<size_t> (cIndex)].name, "Velqor " + juce::String (c.trackPublisher().openCatalogue().getSlot() + 1));
    // The menu as the analyser button opens it, and its handler.
    auto opened = analyzerMenu (a.editorSettings(), editor->otherTracks(), {});
    // The last entry holds one line per listed track, then a separator and the masking switch,
    // hence listed.size() + 2.
    const auto menu = entriesOf (opened.menu).back().subMenu;
    ASSERT_EQ (menu.size(), listed.size() + 2);
    EXPECT_EQ (menu[static_cast<size_t> (bIndex)].text, juce::String (bassName));
    // Track lines take result ids from kFirstOtherTrackResult upward, in list order.
    EXPECT_EQ (menu[static_cast<size_t> (bIndex)].id, kFirstOtherTrackResult + bIndex);

    // Nothing chosen: neither A nor B analyses a spectrum for the comparison.
    const auto frames = [&] {
        // Four editor ticks, then one publisher update each for A and B. A request the window
        // makes during the ticks therefore shows in isPublishing afterwards.
        for (int tick = 0; tick < 4; ++tick)
            editor->refreshFromProcessor();
        for (auto* processor : { &a, &b })
            processor->trackPublisher().update (48000.0, 0.1);
    };
    frames();
    EXPECT_FALSE (a.trackPublisher().isPublishing());
    EXPECT_FALSE (b.trackPublisher().isPublishing());

    // A dismissed menu (0), an analyser-menu id (5) and the id one past the last track are not
    // track results, so the handler reports each as unhandled.
    for (const auto result : { 0, 5, kFirstOtherTrackResult + static_cast<int> (listed.size()) })
        EXPECT_FALSE (handleOtherTracksMenuResult (editor->otherTracks(), listed, result)) << result;
    // Goes through the handler returned with the menu, the same path a click takes.
    opened.handle (kFirstOtherTrackResult + bIndex);
    ASSERT_TRUE (editor->otherTracks().isComparing());
    frames();
    EXPECT_TRUE (a.trackPublisher().isPublishing()) << "this track's spectrum, for the masking";
    EXPECT_TRUE (b.trackPublisher().isPublishing()) << "the chosen track's, asked for by the window";
    EXPECT_FALSE (c.trackPublisher().isPublishing());
    // The masking switch has its own result id; here it turns showsMasking off.
    ASSERT_TRUE (handleOtherTracksMenuResult (editor->otherTracks(), listed, kShowMaskingResult));
    EXPECT_FALSE (editor->otherTracks().showsMasking());

    // Closed and opened again, the window shows the same choice; chosen again, B is dropped.
    editor = std::make_unique<EQEditor> (a);
    const auto reopened = editor->otherTracks().menuEntries();
    const auto bAgain = std::find_if (reopened.begin(), reopened.end(), [&] (const auto& e) { return e.id == idOf (b); });
    ASSERT_NE (bAgain, reopened.end());
    EXPECT_TRUE (bAgain->chosen);
    EXPECT_FALSE (editor->otherTracks().showsMasking());
    // Choosing an already chosen track again unchooses it.
    ASSERT_TRUE (handleOtherTracksMenuResult (editor->otherTracks(), reopened, kFirstOtherTrackResult + static_cast<int> (bAgain - reopened.begin())));
    EXPECT_FALSE (editor->otherTracks().isComparing());
    // With the choice dropped, one tick and one update are enough for A to stop analysing its own
    // spectrum.
    editor->refreshFromProcessor();
    a.trackPublisher().update (48000.0, 0.1);
    EXPECT_FALSE (a.trackPublisher().isPublishing());
}

//==============================================================================
TEST (AnalyzerMenu, ChoicesSetTheSettingsClampedAndTheNextTickFollows)
{
    // Expected settings after one result. The starting values are mode 2, resolution 2, speed 1
    // and rate 1, which the dismissed cases show unchanged.
    struct Case { int result, mode, resolution, speed, rate; };
    const Case cases[] {
        { 0, 2, 2, 1, 1 },  { -5, 2, 2, 1, 1 }, // dismissed
        { 1, 0, 2, 1, 1 },  { 3, 2, 2, 1, 1 },  { 13, 2, 3, 1, 1 }, { 10, 2, 0, 1, 1 },
        { 20, 2, 2, 0, 1 }, { 22, 2, 2, 2, 1 }, { 30, 2, 2, 1, 0 }, { 32, 2, 2, 1, 2 },
        { 7, 2, 2, 1, 1 },  { 17, 2, 3, 1, 1 }, { 27, 2, 2, 2, 1 }, { 99, 2, 2, 1, 2 }, // never a value outside the settings' ranges
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.result);
        EQProcessor processor;
        EQEditor editor (processor);
        // Results map by range, each clamped to its setting's range. 1 to 3 set the mode to result
        // − 1, the tens set the resolution, the twenties the speed, and 30 upward the rate. So 17
        // gives resolution 3, 99 gives rate 2, and 7 falls in no group and changes nothing.
        handleAnalyzerMenuResult (processor.editorSettings(), c.result);
        EXPECT_EQ (processor.editorSettings().analyzerMode.load(), c.mode);
        EXPECT_EQ (processor.editorSettings().analyzerResolution.load(), c.resolution);
        EXPECT_EQ (processor.editorSettings().analyzerSpeed.load(), c.speed);
        EXPECT_EQ (processor.editorSettings().analyzerRate.load(), c.rate);

        // The editor applies the settings on its next tick. The feed is active for any mode but
        // Off, and the FFT size is 1 << (11 + resolution), e.g. 8192 for resolution 2.
        editor.refreshFromProcessor();
        EXPECT_EQ (processor.analyzerFeed().active.load(), c.mode > 0);
        EXPECT_EQ (editor.postAnalyzer().getFftSize(), 1 << (11 + c.resolution));
    }
}

//==============================================================================
TEST (PresetMenu, ChoicesApplyThePresetTellTheHostAndClearSelectionAndSolo)
{
    struct Case { int result, preset; };
    // Result 1 is Flat (-1) and result n ≥ 2 is preset n − 2. Result 500 lands on the last preset,
    // 35, so an out-of-range id still picks a preset within the table.
    const Case cases[] { { 2, 0 }, { 37, 35 }, { 1, -1 }, { 500, 35 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.result);
        EQProcessor processor;
        // Preset 5 uses bands, so one can be selected and soloed before the menu choice clears
        // both.
        processor.applyPreset (5);
        HostDisplay host;
        processor.addListener (&host);
        EQEditor editor (processor);
        editor.model().selectBand (firstUsedBand (processor));
        ASSERT_GE (editor.model().selectedBand(), 0);
        processor.setSoloBand (editor.model().selectedBand());

        handlePresetMenuResult (editor.model(), c.result);
        EXPECT_EQ (processor.getCurrentPresetIndex(), c.preset);
        // Every choice, Flat included, tells the host once. The host's program number is the
        // preset index plus one, so Flat is program 0.
        EXPECT_EQ (host.programChanges, 1);
        EXPECT_EQ (processor.getCurrentProgram(), c.preset + 1);
        EXPECT_EQ (editor.model().selectedBand(), -1);
        EXPECT_EQ (processor.getSoloBand(), -1);
        processor.removeListener (&host);
    }

    EQProcessor processor;
    processor.applyPreset (5);
    EQEditor editor (processor);
    // Only checks that result 0 leaves preset 5 current, so no listener or selection is set up.
    handlePresetMenuResult (editor.model(), 0);
    EXPECT_EQ (processor.getCurrentPresetIndex(), 5) << "a dismissed menu changes nothing";
}

TEST (PresetMenu, FlatLeavesNoBandInUseAndTheOutputAtZero)
{
    EQProcessor processor;
    processor.applyPreset (presetIndex ("Vocal Air"));
    EQEditor editor (processor);
    // Result 1 is Flat.
    handlePresetMenuResult (editor.model(), 1);

    for (const auto& band : processor.getBandSettings())
        EXPECT_FALSE (band.used);
    // Reads the raw parameter value rather than its normalised form.
    EXPECT_EQ (processor.parameterState().getRawParameterValue ("output")->load(), 0.0f);
    EXPECT_EQ (labelAfterTick (editor), "FLAT");
}

//==============================================================================
TEST (PresetStepping, ArrowsWalkThroughTheListWithFlatInTheCycle)
{
    const int kick = presetIndex ("Kick Weight"), dub = presetIndex ("Dub Shadow");
    // start is a preset index, -1 for Flat. custom marks a band used after applying it, which
    // turns the label into CUSTOM while the preset index stays the same.
    struct Case { int start; bool custom; const char* startLabel; int direction, expected; const char* label; };
    // The cycle runs from Flat through the presets in table order and back to Flat. From Flat, +1
    // reaches the first preset and -1 the last, and stepping past either end lands on Flat.
    const Case cases[] {
        { -1, false, "FLAT", +1, kick, "DRUMS  /  Kick Weight" },
        { -1, false, "FLAT", -1, dub, "CREATIVE  /  Dub Shadow" },
        { dub, false, "CREATIVE  /  Dub Shadow", +1, -1, "FLAT" },
        { kick, false, "DRUMS  /  Kick Weight", -1, -1, "FLAT" },
        { -1, true, "CUSTOM", +1, kick, "DRUMS  /  Kick Weight" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EQProcessor processor;
        processor.applyPreset (c.start);
        if (c.custom)
            processor.setBandParameter (4, BandParam::used, 1.0f);
        EQEditor editor (processor);
        EXPECT_EQ (editor.topBar().presetButton.getButtonText(), c.startLabel);

        (c.direction < 0 ? editor.topBar().prevButton : editor.topBar().nextButton).onClick();
        EXPECT_EQ (processor.getCurrentPresetIndex(), c.expected);
        EXPECT_EQ (labelAfterTick (editor), c.label);
    }
}

TEST (PresetLabel, KeepsThePresetAfterAnEditAndNeverReadsOutsideTheTable)
{
    const int vocalAir = presetIndex ("Vocal Air");
    EQProcessor processor;
    processor.applyPreset (vocalAir);
    EQEditor editor (processor);
    EXPECT_EQ (labelAfterTick (editor), "VOCALS  /  Vocal Air");

    // A gain edit keeps the preset index and the label: the label names the last preset applied,
    // even after its bands are changed.
    processor.setBandParameter (1, BandParam::gain, 4.0f);
    EXPECT_EQ (labelAfterTick (editor), "VOCALS  /  Vocal Air");
    // Top-level entry 3 is the Vocals submenu, after Flat, Drums and Bass. Within it, the preset's
    // position is its index modulo the number of presets per category.
    EXPECT_TRUE (entriesOf (buildPresetMenu (processor.getCurrentPresetIndex()))[3].subMenu[static_cast<size_t> (vocalAir % kPresetsPerCategory)].ticked);

    BandSnapshot bands = makeFlatBands();
    // With no band used, indices past either end of the table read as FLAT rather than being
    // looked up in the table.
    EXPECT_EQ (presetLabel (kNumFactoryPresets, bands), "FLAT");
    EXPECT_EQ (presetLabel (-7, bands), "FLAT");
    // Any used band with no preset makes the label CUSTOM.
    bands[11].used = true;
    EXPECT_EQ (presetLabel (-1, bands), "CUSTOM");
}

//==============================================================================
TEST (RangeBox, ShowsTheSavedRangeAndStoresTheChoice)
{
    struct Case { int saved, selectedId; };
    // The box shows the saved range plus one as its item id, clamped to 1–5: a saved 9 shows item
    // 5 and a saved -3 shows item 1.
    const Case cases[] { { 0, 1 }, { 2, 3 }, { 4, 5 }, { 9, 5 }, { -3, 1 } };
    for (const auto& c : cases)
    {
        EQProcessor processor;
        processor.editorSettings().displayRange = c.saved;
        EQEditor editor (processor);
        EXPECT_EQ (editor.topBar().rangeBox.getSelectedId(), c.selectedId) << c.saved;
    }

    EQProcessor processor;
    EQEditor editor (processor);
    const juce::String texts[] { juce::String::fromUTF8 ("\xc2\xb1") + "3 dB", juce::String::fromUTF8 ("\xc2\xb1") + "6 dB",
                                 juce::String::fromUTF8 ("\xc2\xb1") + "12 dB", juce::String::fromUTF8 ("\xc2\xb1") + "24 dB",
                                 juce::String::fromUTF8 ("\xc2\xb1") + "30 dB" };
    ASSERT_EQ (editor.topBar().rangeBox.getNumItems(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (editor.topBar().rangeBox.getItemId (i), i + 1);
        EXPECT_EQ (editor.topBar().rangeBox.getItemText (i), texts[i]);
    }

    // sendNotificationSync runs the box's change handler at once, and it stores the id minus one:
    // item 5 stores 4.
    editor.topBar().rangeBox.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (processor.editorSettings().displayRange.load(), 4);
    editor.topBar().rangeBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (processor.editorSettings().displayRange.load(), 0);
    // Id 0 clears the selection; the handler then leaves the stored range at its last value.
    editor.topBar().rangeBox.setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (processor.editorSettings().displayRange.load(), 0) << "no selection keeps the range";
}
} // namespace velqor
