/*
 * Tests EditorModel against a FakeBandControl instead of a processor. ModelRig builds the model
 * over the fake and registers a listener that records every ModelChange it is sent. A test can
 * edit the fake's bands directly and then call refresh, as the host's changes would arrive. The
 * first test drives selection, solo, add, remove and preset through the model's own calls. The
 * second changes only the fake and checks what each refresh reports and which selection or solo it
 * ends.
 */
#include "editor/EditorModel.h"
#include "editor/support/FakeBandControl.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace velqor
{
namespace
{
// Keeps every notification in arrival order, so a test can count them and read each one's band
// mask and its solo and selection flags.
struct ChangeLog : EditorModel::Listener
{
    void modelChanged (const ModelChange& change) override { changes.push_back (change); }
    std::vector<ModelChange> changes;
};

struct ModelRig
{
    FakeBandControl control;
    // Declared after control so it is built after the fake it is given, since members are
    // initialised in declaration order.
    EditorModel model { control };
    ChangeLog log;

    // The listener stays registered for the rig's whole life; the destructor body removes it
    // before the members, log among them, are destroyed.
    ModelRig() { model.addListener (&log); }
    ~ModelRig() { model.removeListener (&log); }

    // Marks a band used in the fake and then refreshes, so the model learns of the band the way it
    // would from the host.
    int use (int band)
    {
        control.bands[static_cast<size_t> (band)].used = true;
        model.refresh();
        return band;
    }
};
} // namespace

// Each operation leaves selection and solo by the same rules, whichever piece of the window calls it.
TEST (EditorModel, OperationsKeepSelectionAndSoloByOneSetOfRules)
{
    ModelRig rig;
    rig.use (2);
    rig.use (5);

    rig.model.selectBand (7); // not in use
    EXPECT_EQ (rig.model.selectedBand(), -1);
    rig.model.selectBand (12);
    EXPECT_EQ (rig.model.selectedBand(), -1);

    rig.model.selectBand (2);
    rig.model.setSolo (2, true);
    rig.model.selectBand (2);
    EXPECT_EQ (rig.model.soloBand(), 2) << "selecting the soloed band again keeps its solo";
    rig.model.selectBand (5);
    EXPECT_EQ (rig.model.soloBand(), -1) << "selecting another band ends the solo";

    rig.model.toggleSolo (5);
    EXPECT_EQ (rig.model.soloBand(), 5);
    rig.model.toggleSolo (2);
    EXPECT_EQ (rig.model.soloBand(), 2) << "toggling another band moves the solo";
    rig.model.removeBand (5);
    EXPECT_FALSE (rig.model.isUsed (5));
    EXPECT_EQ (rig.model.soloBand(), -1);
    EXPECT_EQ (rig.model.selectedBand(), -1);

    const int added = rig.model.addBand (FilterShape::Notch, 300.0, 0.0, 4.0);
    EXPECT_EQ (added, 0);
    EXPECT_EQ (rig.model.selectedBand(), 0);
    EXPECT_TRUE (rig.model.band (0).used) << "shown at once, not at the next tick";
    EXPECT_EQ (rig.model.band (0).type, FilterShape::Notch);

    // Every slot of the fake is filled directly, so the addBand below finds no free band.
    for (int b = 0; b < kNumBands; ++b)
        rig.control.bands[static_cast<size_t> (b)].used = true;
    EXPECT_EQ (rig.model.addBand (FilterShape::Bell, 1000.0, 0.0, 1.0), -1);
    EXPECT_EQ (rig.model.selectedBand(), 0) << "a full table changes nothing";

    rig.model.applyPreset (7);
    EXPECT_EQ (rig.control.preset, 7);
    EXPECT_EQ (rig.model.selectedBand(), -1);
}

// The tick: what the host changed reaches the model, and a selection or solo of a band the host
// took out of use ends.
TEST (EditorModel, TheTickFollowsTheHostAndTellsWhatChanged)
{
    ModelRig rig;
    rig.use (3);
    rig.use (8);
    rig.model.selectBand (3);
    rig.control.solo = 8;
    // Cleared so that only the next refresh's notifications are counted.
    rig.log.changes.clear();

    rig.model.refresh();
    ASSERT_EQ (rig.log.changes.size(), 1u);
    EXPECT_TRUE (rig.log.changes[0].solo);
    EXPECT_EQ (rig.log.changes[0].bands, 0u);

    rig.log.changes.clear();
    rig.model.refresh();
    EXPECT_TRUE (rig.log.changes.empty()) << "nothing new, nothing told";

    // Two bands change in one tick, one of them to NaN, and a single notification carries both:
    // bits 3 and 8, 8 + 256 = 264.
    rig.control.bands[8].gain = 4.0;
    rig.control.bands[3].q = std::numeric_limits<double>::quiet_NaN();
    rig.model.refresh();
    ASSERT_EQ (rig.log.changes.size(), 1u);
    EXPECT_EQ (rig.log.changes[0].bands, (1u << 3) | (1u << 8));
    EXPECT_FALSE (rig.log.changes[0].selection);

    rig.log.changes.clear();
    rig.model.refresh();
    EXPECT_TRUE (rig.log.changes.empty()) << "a NaN stays the same NaN";

    // Taking the soloed band out of use ends only the solo; band 3 keeps its selection until it
    // too leaves use below.
    rig.control.bands[8].used = false;
    rig.model.refresh();
    EXPECT_EQ (rig.model.soloBand(), -1) << "the solo of a band out of use ends";
    EXPECT_EQ (rig.model.selectedBand(), 3);

    rig.control.bands[3].used = false;
    rig.model.refresh();
    EXPECT_EQ (rig.model.selectedBand(), -1);
    EXPECT_TRUE (rig.log.changes.back().selection);
}
} // namespace velqor
