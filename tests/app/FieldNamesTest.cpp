// A number that cannot be read is named with its box in words, hidden boxes as hidden, in
// the preview's message; the error box of a run keeps its text.
#include "app/FieldNames.h"
#include "app/PreviewInputs.h"
#include "base/Errors.h"
#include "tests/support/ScriptedPlatform.h"

#include <functional>
#include <ostream>
#include <string>

using namespace kwtest;

namespace {

struct NamedCase {
    const char *name;
    std::function<void(kw::CrossingInputs &)> change;
    std::string message; // the preview's
};

void PrintTo(const NamedCase &c, std::ostream *os) {
    *os << c.name;
}

kw::CrossingInputs startUpInputs() {
    kw::CrossingInputs in;
    in.decimalSeparator = ',';
    return in;
}

class PreviewNamesTheBox : public ::testing::TestWithParam<NamedCase> {};

TEST_P(PreviewNamesTheBox, InItsMessage) {
    kw::CrossingInputs in = startUpInputs();
    GetParam().change(in);
    const kw::PreviewResult r = kw::windowPreview(in);
    EXPECT_FALSE(r.hasPicture);
    EXPECT_EQ(r.message, GetParam().message);
}

const std::string kUnreadable = " ist kein gültiger Gleitkommawert";

INSTANTIATE_TEST_SUITE_P(
    Boxes, PreviewNamesTheBox,
    ::testing::Values(
        NamedCase{"RoadWidth", [](auto &in) { in.Breite = "sieben"; },
                  "Eingaben nicht lesbar: Breite der Fahrbahn: 'sieben'" + kUnreadable},
        NamedCase{"AngleOfBranch3", [](auto &in) { in.Winkel[3] = "1x"; },
                  "Eingaben nicht lesbar: Winkel von Abzweig 3: '1x'" + kUnreadable},
        NamedCase{"RadiusOfAVisibleBranch6",
                  [](auto &in) {
                      in.enabled[4] = true;
                      in.Winkel = {"", "", "60", "60", "60", "60", "60"};
                      in.Radius[6] = "";
                  },
                  "Eingaben nicht lesbar: Radius von Abzweig 6: ''" + kUnreadable},
        // Branch 6's radius stays read after "Vierter Abzweig" is switched off.
        NamedCase{"RadiusOfAHiddenBranch6", [](auto &in) { in.Radius[6] = ""; },
                  "Eingaben nicht lesbar: Radius von Abzweig 6 (ausgeblendet): ''" + kUnreadable},
        NamedCase{"HiddenSubdivisionWidth", [](auto &in) { in.SubBreite = "x"; },
                  "Eingaben nicht lesbar: Breite der Unterteilung (ausgeblendet): 'x'" + kUnreadable},
        NamedCase{"ShownSubdivisionTexture",
                  [](auto &in) {
                      in.SubDiv = true;
                      in.SubTex = "-";
                  },
                  "Eingaben nicht lesbar: Texturbreite der Unterteilung: '-'" + kUnreadable},
        NamedCase{"RoadTextureEnd", [](auto &in) { in.TexturEnde = "eins"; },
                  "Eingaben nicht lesbar: Ende der Fahrbahntextur: 'eins'" + kUnreadable},
        NamedCase{"VergeTextureStart",
                  [](auto &in) {
                      in.RandEnabled = true;
                      in.RandTexStart = "?";
                  },
                  "Eingaben nicht lesbar: Start der Randtextur: '?'" + kUnreadable},
        // Two unreadable boxes: the one a run reads first is named.
        NamedCase{"FirstOfTwoInReadingOrder",
                  [](auto &in) {
                      in.TexturLaenge = "a";
                      in.minWinkel = "b";
                  },
                  "Eingaben nicht lesbar: Winkel für Unterteilung: 'b'" + kUnreadable},
        // A number beyond the range of a double cannot be read either.
        NamedCase{"OverflowingText", [](auto &in) { in.Radius[2] = "1E400"; },
                  "Eingaben nicht lesbar: Radius von Abzweig 2: Gleitkommaüberlauf"},
        // A fault of the arithmetic names no box.
        NamedCase{"ArithmeticNamesNoBox", [](auto &in) { in.Winkel[2] = "0"; },
                  "Eingaben nicht berechenbar: Gleitkommadivision durch Null"}),
    [](const auto &info) { return std::string(info.param.name); });

// The verge texture is not read while the verge is off: its box names nothing and the
// picture is there.
TEST(PreviewNamesTheBox, BoxesARunDoesNotReadAreNoFault) {
    kw::CrossingInputs in = startUpInputs();
    in.RandTexLaenge = "x";
    in.Winkel[5] = "y"; // branch 5 is off
    EXPECT_TRUE(kw::windowPreview(in).hasPicture);
}

class FieldNamesInTheWindow : public ::testing::Test {
  protected:
    TempFolder dir_;
    Window w_{dir_.path().string()};
    kw::MainWindow &f() { return w_.form; }
};

// "Hidden" is what the window shows: a box named hidden is one the user cannot see.
TEST_F(FieldNamesInTheWindow, HiddenIsWhatTheWindowHides) {
    const std::vector<std::function<void()>> states = {
        [] {},
        [this] { f().cboA4enable.setChecked(true); },
        [this] { f().cboA5enable.setChecked(false); },
        [this] { f().cboA4enable.setChecked(false); },
        [this] { f().cboSubDiv.setChecked(true); },
        [this] { f().cboRenable.setChecked(true); },
    };
    for (std::size_t i = 0; i < states.size(); ++i) {
        f().handle(states[i]);
        for (const kw::NumberRead &n : kw::numbersRead(f().runInputs())) {
            const kw::Edit &box = kw::boxOf(f(), n.box);
            EXPECT_EQ(n.text, box.text) << kw::fieldName(n.box);
            EXPECT_EQ(n.hidden, !box.showing()) << "state " << i << ": " << kw::fieldName(n.box);
        }
    }
}

TEST_F(FieldNamesInTheWindow, UnreadableBoxesAreTheOnesARunCannotRead) {
    f().edtARadius6.text = "";
    f().edtBreite.text = "x";
    f().edtRTexLaenge.text = "y"; // verge off: not read
    f().edtAWinkel5.text = "z";   // branch 5 off: not read
    const std::vector<kw::UnreadableBox> bad = kw::unreadableBoxes(f());
    ASSERT_EQ(bad.size(), 2u);
    EXPECT_EQ(bad[0].box, &f().edtBreite);
    EXPECT_EQ(bad[0].error, "'x'" + kUnreadable);
    EXPECT_EQ(bad[1].box, &f().edtARadius6);
    EXPECT_EQ(bad[1].error, "''" + kUnreadable);

    // The segment editor's boxes count while the verge uses the segment they show.
    f().handle([&] { f().cboRenable.setChecked(true); });
    f().edtR1Winkel.text = "w";
    const std::vector<kw::UnreadableBox> withVerge = kw::unreadableBoxes(f());
    ASSERT_EQ(withVerge.size(), 4u);
    EXPECT_EQ(withVerge[2].box, &f().edtRTexLaenge);
    EXPECT_EQ(withVerge[3].box, &f().edtR1Winkel);
}

TEST_F(FieldNamesInTheWindow, SegmentEditorBoxIsNamedWithItsSegment) {
    f().handle([&] {
        f().cboRenable.setChecked(true);
        f().spbRandAddClick();
        f().sedRandNr.setValue(2);
    });
    f().edtR1TexEnde1.text = "ende";
    try {
        kw::previewInputs(f());
        ADD_FAILURE() << "an unreadable segment box must not give inputs";
    } catch (const kw::Error &e) {
        EXPECT_EQ(std::string(e.what()), "Ende von Randsegment 2: 'ende'" + kUnreadable);
    }
}

// The run's error box keeps its documented text; only the preview names the box.
TEST_F(FieldNamesInTheWindow, TheRunsErrorBoxKeepsItsText) {
    f().handle([&] { f().cboA4enable.setChecked(true); });
    f().edtARadius6.text = "";
    f().handle([&] { f().cboA4enable.setChecked(false); });
    w_.platform.saveAnswers.push_back(dir_.file("k.i3d"));
    f().handle([&] { f().bbnSaveClick(); });
    f().handle([&] { f().bbnGoClick(); });
    ASSERT_EQ(w_.platform.errors.size(), 1u);
    EXPECT_EQ(w_.platform.errors[0], "''" + kUnreadable + ".");
    EXPECT_EQ(kw::windowPreview(f().runInputs()).message,
              "Eingaben nicht lesbar: Radius von Abzweig 6 (ausgeblendet): ''" + kUnreadable);
}

} // namespace
