// The form's layout table, which every window's toolkit reads: each control once, inside the
// container it belongs to, containers before their contents, and every button with a reaction.
#include "tests/support/ScriptedPlatform.h"

#include "app/FormLayout.h"

#include <algorithm>
#include <set>

using namespace kwtest;
using kw::FormItem;

namespace {

// Builds the layout table from a live form and checks it as data: which controls it holds, how
// rows nest and what the buttons run. The members must stay in this order, because the form is
// constructed with the platform and the rows in items point at the form's controls. itemOf leads
// from a control back to its row, which the nesting test uses to find containers and the button
// test to run reactions. Each test gets its own form and table.
class FormLayout : public ::testing::Test {
  protected:
    ScriptedPlatform platform;
    kw::MainWindow form{platform};
    std::vector<FormItem> items = kw::formLayout(form);

    // A linear search by address that returns null when the control has no row. The result points
    // into items, so it holds only while that vector is unchanged, and subtracting items.data()
    // from it gives the row number.
    const FormItem *itemOf(const kw::Control *c) const {
        const auto it =
            std::find_if(items.begin(), items.end(), [c](const FormItem &i) { return i.control == c; });
        return it == items.end() ? nullptr : &*it;
    }
};

// The controls a user sees, by the form's own names: each stands in the table exactly once
// (the memo is the window's bottom edge, placed by each view itself).
TEST_F(FormLayout, EveryControlOnceInItsOwnContainer) {
    std::set<const kw::Control *> seen;
    for (const FormItem &i : items) {
        // Rows without a control are static texts, which have nothing to count or to compare a
        // parent with.
        if (!i.control) continue;
        SCOPED_TRACE(i.control->name());
        EXPECT_TRUE(seen.insert(i.control).second) << "twice";
        // The table's container is the control's own.
        EXPECT_EQ(i.parent, i.control->parent());
    }
    // Written out by hand instead of being derived from the table, so that a row dropped from the
    // table is noticed. A new control on the form has to be entered here as well.
    const std::vector<const kw::Control *> all = {&form.bbnSave,
                                                  &form.edtFileName,
                                                  &form.bbnGo,
                                                  &form.cboRenable,
                                                  &form.gborRgeo,
                                                  &form.edtRTexFile,
                                                  &form.bbnLoadRTex,
                                                  &form.edtRTexLaenge,
                                                  &form.edtR1TexStart1,
                                                  &form.gborRTex,
                                                  &form.sedRandNr,
                                                  &form.spbRandAdd,
                                                  &form.spbRandDel,
                                                  &form.edtR1breite,
                                                  &form.edtR1Winkel,
                                                  &form.edtR1TexEnde1,
                                                  &form.gboFahrbahnGeo,
                                                  &form.edtBreite,
                                                  &form.edtMinPhi,
                                                  &form.cboSubDiv,
                                                  &form.lblSubBreite,
                                                  &form.edtSubBreite,
                                                  &form.lblSubBreiteEinheit,
                                                  &form.gboFahrbahnTextur,
                                                  &form.edtTextur1FileName,
                                                  &form.bbnLoadFahrbahnTex,
                                                  &form.edtTextur1Laenge,
                                                  &form.edtTexStart,
                                                  &form.EdtTexEnde,
                                                  &form.lblSubTex,
                                                  &form.edtSubTex,
                                                  &form.lblUnterteilungOpt,
                                                  &form.cboTG,
                                                  &form.gboSplines,
                                                  &form.cboSplines,
                                                  &form.pnlSplines,
                                                  &form.cboLinksverkehr,
                                                  &form.cboSplinesKI,
                                                  &form.edtSpurabstand,
                                                  &form.edtSplineHoehe,
                                                  &form.edtPunktabstand,
                                                  &form.edtTempo,
                                                  &form.gbolRGeo,
                                                  &form.lblAWinkel1,
                                                  &form.cboA4enable,
                                                  &form.pnlAbzweig4,
                                                  &form.cboA5enable,
                                                  &form.pnlAbzweig5,
                                                  &form.cboA6enable,
                                                  &form.pnlAbzweig6,
                                                  &form.bbnLoadPara,
                                                  &form.lblParameter1,
                                                  &form.lblParameter,
                                                  &form.bbnSavePara,
                                                  &form.bbnCopyMemo,
                                                  &form.bbnInfo};
    for (const kw::Control *c : all)
        EXPECT_TRUE(seen.count(c)) << c->name() << " missing";
    // The branch boxes are reached by number. Radii run from 1 to 6 but angles only from 2 to 6,
    // since the first branch shows its angle in the label lblAWinkel1.
    for (int b = 1; b <= 6; ++b) {
        EXPECT_TRUE(seen.count(form.radiusBox(b))) << "radius " << b;
        if (b >= 2) {
            EXPECT_TRUE(seen.count(form.angleBox(b))) << "angle " << b;
        }
    }
    // The checks above find missing controls, this one finds surplus ones: 56 listed, 6 radius
    // boxes and 5 angle boxes make 67, and any further control in the table raises the count.
    EXPECT_EQ(seen.size(), all.size() + 11);
}

// A container's row comes before the rows inside it, and they lie within its area; the
// window's own rows lie within the form's width.
TEST_F(FormLayout, ContainersComeFirstAndHoldTheirRows) {
    // Counted by index because the row's position is compared with its container's below.
    for (std::size_t n = 0; n < items.size(); ++n) {
        const FormItem &i = items[n];
        const std::string what = i.control ? i.control->name() : i.text;
        SCOPED_TRACE(what);
        EXPECT_GE(i.rect.x, 0);
        EXPECT_GE(i.rect.y, 0);
        EXPECT_GT(i.rect.h, 0);
        // Compares two truth values, so it fails both for a control without a width and for a
        // static text with one.
        EXPECT_EQ(i.rect.w == 0, !i.control) << "only static texts take their width from their words";
        if (!i.parent) {
            // A row without a parent lies directly in the window, so the form's fixed sizes take
            // the place of a container's.
            EXPECT_LE(i.rect.x + i.rect.w, kw::FormSizes::kFormWidth);
            EXPECT_LE(i.rect.y + i.rect.h, kw::FormSizes::kInputsBottom);
            continue;
        }
        const FormItem *box = itemOf(i.parent);
        // Stops the test here, since the next lines would read through a null pointer if the
        // container had no row.
        ASSERT_NE(box, nullptr);
        // The difference is the container's row number. It must be strictly smaller, so that a
        // view walking the table once has already met the container.
        EXPECT_LT(box - items.data(), static_cast<std::ptrdiff_t>(n));
        // Positions are relative to the container, so its own x and y do not enter: a row at x 10
        // with width 80 ends at 90 and fits a box of width 100 wherever that box stands.
        EXPECT_LE(i.rect.x + i.rect.w, box->rect.w);
        EXPECT_LE(i.rect.y + i.rect.h, box->rect.h);
    }
}

// Every button runs its handler: "Info" shows the information box, the segment buttons add
// and delete a segment.
TEST_F(FormLayout, ButtonsCarryTheirReactions) {
    // The other tests only read the table, but here the reactions run, so the form is first
    // brought to its start state.
    form.FormCreate(false);
    for (const FormItem &i : items)
        if (i.kind == FormItem::Kind::Button) {
            EXPECT_TRUE(i.action) << i.control->name();
        }
    // Called through the table and not through the form's method, which shows that the row is
    // wired to the right handler. An itemOf result is used unchecked here and needs the control to
    // have a row.
    itemOf(&form.bbnInfo)->action();
    EXPECT_EQ(platform.informations.size(), 1U);
    // Compared with the count found at the start, so the test does not depend on its value. Adding
    // comes first, so that the deletion has a segment to take away and ends where it began.
    const int before = form.nSegments;
    itemOf(&form.spbRandAdd)->action();
    EXPECT_EQ(form.nSegments, before + 1);
    itemOf(&form.spbRandDel)->action();
    EXPECT_EQ(form.nSegments, before);
}

} // namespace
