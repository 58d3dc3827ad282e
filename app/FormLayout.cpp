/*
 * Builds the form's table in one pass: formLayout owns the vector and lends it to one function per
 * column and one for the splines. They append through Rows objects, each of which stamps its
 * parent on the rows it adds. A container is nested by adding its own row and handing it to a new
 * Rows. The order of the calls is therefore the tab order. The rows point to the window's controls
 * and their actions capture the window by reference, so the table is usable only while that window
 * lives.
 */
#include "app/FormLayout.h"

#include <utility>

namespace kw {
namespace {

using Kind = FormItem::Kind;
using S = FormSizes;

// The rows of one container, written as the form reads from top left to bottom right.
class Rows {
  public:
    // Several Rows share one vector and may take turns appending; only the parent differs between
    // them.
    Rows(std::vector<FormItem> &out, Container *parent) : out_(out), parent_(parent) {}

    // The returned reference points into the vector. The next add may reallocate it, so a caller
    // must finish with the item before adding another row.
    FormItem &add(Kind kind, Control *control, FormRect rect, int pointSize = 0, std::string words = {}) {
        FormItem item;
        item.text = std::move(words);
        item.kind = kind;
        item.control = control;
        item.parent = parent_;
        item.rect = rect;
        item.pointSize = pointSize;
        out_.push_back(std::move(item));
        return out_.back();
    }
    // Width 0 marks a static text, whose width follows its words; the control stays null.
    void text(const char *words, int x, int y, int h = S::kEditHeight) {
        add(Kind::Text, nullptr, {x, y, 0, h}, 0, words);
    }
    void heading(const char *words, int x, int y) {
        add(Kind::Heading, nullptr, {x, y, 0, S::kHeadingHeight}, 0, words);
    }
    FormItem &box(Edit &e, int x, int y, int w, int h = S::kEditHeight, int pointSize = 0) {
        return add(Kind::Edit, &e, {x, y, w, h}, pointSize);
    }
    void caption(Label &l, int x, int y, int w, int h = S::kEditHeight) {
        add(Kind::Label, &l, {x, y, w, h});
    }
    void check(CheckBox &c, int x, int y, int w, int pointSize = 0) {
        add(Kind::Check, &c, {x, y, w, S::kCheckHeight}, pointSize);
    }
    // Picture, action and name are filled in through the reference from add, before any further
    // row can invalidate it.
    void push(Button &b, ButtonPicture picture, std::function<void()> action, FormRect rect,
              const char *accessibleName = "") {
        FormItem &item = add(Kind::Button, &b, rect);
        item.picture = picture;
        item.action = std::move(action);
        item.accessibleName = accessibleName;
    }
    // The row gets this object's parent, and the container comes back so that it can become the
    // parent of the next Rows.
    Container *group(Container &c, FormRect rect) {
        add(Kind::GroupBox, &c, rect, S::kLargePoints);
        return &c;
    }
    Container *panel(Container &c, FormRect rect) {
        add(Kind::Panel, &c, rect);
        return &c;
    }

  private:
    std::vector<FormItem> &out_;
    Container *parent_;
};

// The left column: the verge's texture, then the segment group with its spin edit.
void verges(MainWindow &f, std::vector<FormItem> &out) {
    Rows window(out, nullptr);
    // The argument is evaluated first, so the group's row precedes its contents. From here
    // positions count from the group: the file box at x 58 stands at 8 + 58 = 66 in the form.
    Rows rgeo(out, window.group(f.gborRgeo, {8, 66, 196, 120}));
    rgeo.text("Datei", 8, 24);
    rgeo.box(f.edtRTexFile, 58, 24, 106);
    // The road texture's button calls this handler too; the button passed along is what tells the
    // two calls apart.
    rgeo.push(f.bbnLoadRTex, ButtonPicture::OpenFolder, [&f] { f.bbnLoadFahrbahnTexClick(f.bbnLoadRTex); },
              {166, 24, 24, 24});
    rgeo.text("Länge", 8, 54);
    rgeo.box(f.edtRTexLaenge, 58, 54, 56);
    rgeo.text("m", 118, 54);
    rgeo.text("Start", 8, 84);
    rgeo.box(f.edtR1TexStart1, 58, 84, 56);

    Rows segments(out, window.group(f.gborRTex, {8, 192, 196, 150}));
    segments.add(Kind::Spin, &f.sedRandNr, {8, 24, 56, S::kEditHeight});
    // The two picture-only buttons say what they do in a tooltip, and a screen reader names
    // them by the same words.
    segments.push(
        f.spbRandAdd, ButtonPicture::Plus, [&f] { f.spbRandAddClick(); }, {70, 24, 24, 24},
        "Randsegment hinzufügen");
    segments.push(
        f.spbRandDel, ButtonPicture::Minus, [&f] { f.spbRandDelClick(); }, {96, 24, 24, 24},
        "letztes Randsegment löschen");
    segments.text("Breite", 8, 56);
    segments.box(f.edtR1breite, 58, 56, 56);
    segments.text("m", 118, 56);
    segments.text("Winkel", 8, 86);
    segments.box(f.edtR1Winkel, 58, 86, 56);
    segments.text("°", 118, 86);
    segments.text("Ende", 8, 116);
    segments.box(f.edtR1TexEnde1, 58, 116, 56);
}

// The middle column: the road's geometry, its texture, and the triangulation switch.
void road(MainWindow &f, std::vector<FormItem> &out) {
    Rows window(out, nullptr);
    // This group ends at 66 + 148 = 214, which leaves 6 pixels before the texture group at 220. A
    // change of height has to move what follows.
    Rows geo(out, window.group(f.gboFahrbahnGeo, {212, 66, 252, 148}));
    geo.text("Breite", 10, 24);
    geo.box(f.edtBreite, 70, 24, 56);
    geo.text("m", 132, 24);
    geo.text("Winkel", 10, 54);
    geo.box(f.edtMinPhi, 70, 54, 56);
    geo.text("° für Unterteilung", 132, 54);
    geo.check(f.cboSubDiv, 10, 84, 220);
    geo.caption(f.lblSubBreite, 10, 114, 56);
    geo.box(f.edtSubBreite, 70, 114, 56);
    geo.caption(f.lblSubBreiteEinheit, 132, 114, 40);

    Rows tex(out, window.group(f.gboFahrbahnTextur, {212, 220, 252, 216}));
    tex.text("Datei", 10, 24);
    tex.box(f.edtTextur1FileName, 100, 24, 118);
    tex.push(f.bbnLoadFahrbahnTex, ButtonPicture::OpenFolder,
             [&f] { f.bbnLoadFahrbahnTexClick(f.bbnLoadFahrbahnTex); }, {221, 24, 24, 24});
    tex.text("Länge", 10, 54);
    tex.box(f.edtTextur1Laenge, 100, 54, 56);
    tex.text("m", 162, 54);
    tex.text("Texturbreite", 10, 80, S::kHeadingHeight);
    tex.text("Start", 10, 100);
    tex.box(f.edtTexStart, 100, 100, 56);
    tex.text("Ende", 10, 130);
    tex.box(f.EdtTexEnde, 100, 130, 56);
    tex.caption(f.lblSubTex, 10, 160, 88);
    tex.box(f.edtSubTex, 100, 160, 56);
    tex.caption(f.lblUnterteilungOpt, 10, 188, 238, 22);

    // The check box belongs to the window, not to the texture group. It ends at 440 + 22 = 462, 4
    // pixels above the splines group at 466.
    window.check(f.cboTG, 212, 440, 250);
}

// One row of a branch: angle box (or, for branch 1, the closing angle label) with "°",
// radius with "m".
void branchRow(MainWindow &f, Rows &rows, int branch, int y) {
    // Branch 1 has no angle box: angleBox(1) gives null, so it must not reach the other path.
    if (branch == 1) {
        rows.caption(f.lblAWinkel1, 24, y, 56);
    } else {
        rows.box(*f.angleBox(branch), 24, y, 56);
        rows.text("°", 84, y);
    }
    rows.box(*f.radiusBox(branch), 110, y, 56);
    rows.text("m", 170, y);
}

// The right column: a row per branch; branches 4 to 6 sit in nested panels, each switched
// on by the check box above it.
void branches(MainWindow &f, std::vector<FormItem> &out) {
    Rows window(out, nullptr);
    Rows all(out, window.group(f.gbolRGeo, {472, 66, 203, 304}));
    all.heading("Winkel", 24, 20);
    all.heading("Radius", 110, 20);
    branchRow(f, all, 1, 40);
    branchRow(f, all, 2, 70);
    branchRow(f, all, 3, 100);
    all.check(f.cboA4enable, 8, 130, 185);
    // Each panel sits inside the one before, so hiding or disabling branch 4's panel also takes
    // away branches 5 and 6 with their check boxes. The heights must nest as well: 28 for branch
    // 6, 56 + 28 = 84 for branch 5, 56 + 84 = 140 for branch 4.
    Rows p4(out, all.panel(f.pnlAbzweig4, {0, 156, 203, 140}));
    branchRow(f, p4, 4, 0);
    p4.check(f.cboA5enable, 8, 30, 185);
    Rows p5(out, p4.panel(f.pnlAbzweig5, {0, 56, 203, 84}));
    branchRow(f, p5, 5, 0);
    p5.check(f.cboA6enable, 8, 30, 185);
    // The offsets add up: 156 + 56 + 56 = 268 within the group, and 28 more gives 296, which still
    // fits its height of 304.
    Rows p6(out, p5.panel(f.pnlAbzweig6, {0, 56, 203, 28}));
    branchRow(f, p6, 6, 0);
}

// The splines of the ways through the crossing: the switch, and beside it a panel with
// everything that counts only while it is on.
void splines(MainWindow &f, std::vector<FormItem> &out) {
    Rows window(out, nullptr);
    Rows group(out, window.group(f.gboSplines, {8, S::kSplinesTop, 667, S::kSplinesHeight}));
    // The switch stays outside the panel. Inside it, disabling the panel would lock the switch as
    // well, and the user could not turn the splines on again.
    group.check(f.cboSplines, 10, 24, 150);
    Rows values(out, group.panel(f.pnlSplines, {170, 20, 490, 60}));
    values.check(f.cboLinksverkehr, 0, 4, 110);
    values.check(f.cboSplinesKI, 120, 4, 210);
    values.text("Tempo", 336, 3);
    values.box(f.edtTempo, 380, 3, 50);
    values.text("km/h", 434, 3);
    values.text("Spurabstand", 0, 32);
    // Placeholder and tooltip are set at once, because the reference may dangle after the next row
    // is added.
    FormItem &laneOffset = values.box(f.edtSpurabstand, 86, 32, 64);
    laneOffset.placeholder = "Breite/4";
    laneOffset.toolTip =
        "Abstand der Fahrspur von der Mitte der Fahrbahn; leer: ein Viertel der Fahrbahnbreite";
    values.text("m", 154, 32);
    values.text("Höhe", 176, 32);
    values.box(f.edtSplineHoehe, 214, 32, 50);
    values.text("m", 268, 32);
    values.text("Punktabstand", 290, 32);
    values.box(f.edtPunktabstand, 380, 32, 50);
    values.text("m", 434, 32);
}

} // namespace

std::vector<FormItem> formLayout(MainWindow &f) {
    std::vector<FormItem> out;
    Rows window(out, nullptr);
    window.push(f.bbnSave, ButtonPicture::SaveToDisk, [&f] { f.bbnSaveClick(); }, {8, 8, 90, 27});
    window.box(f.edtFileName, 104, 9, 473, 25, S::kLargePoints);
    window.push(f.bbnGo, ButtonPicture::RunFilm, [&f] { f.bbnGoClick(); }, {583, 8, 90, 27});
    window.check(f.cboRenable, 8, 40, 170, S::kLargePoints);
    verges(f, out);
    road(f, out);
    branches(f, out);
    splines(f, out);
    // The row starts at 466 + 84 + 4 = 554. Its buttons are 30 high and so end at 584, which is
    // kInputsBottom.
    const int y = S::kBottomRowTop;
    window.push(f.bbnLoadPara, ButtonPicture::LoadDocument, [&f] { f.bbnLoadParaClick(); }, {8, y, 118, 30});
    // The two labels share the button's place in the row: one covers y - 2 to y + 14, the other y
    // + 14 to y + 30, flush with the button's lower edge.
    window.caption(f.lblParameter1, 134, y - 2, 200, 16);
    window.caption(f.lblParameter, 134, y + 14, 200, 16);
    window.push(f.bbnSavePara, ButtonPicture::SaveDocument, [&f] { f.bbnSaveParaClick(); },
                {340, y, 118, 30});
    window.push(f.bbnCopyMemo, ButtonPicture::Document, [&f] { f.bbnCopyMemoClick(); }, {466, y, 100, 30});
    window.push(f.bbnInfo, ButtonPicture::Info, [&f] { f.bbnInfoClick(); }, {574, y, 100, 30});
    return out;
}

} // namespace kw
