// A thousand damaged parameter files loaded through the window: each loads or ends with one
// of the load's messages, the window stays consistent, and what loaded saves and loads back.
#include "tests/support/Mutations.h"

#include "base/Numbers.h"

#include <map>
#include <unistd.h>

using namespace kwtest;

namespace {

// Texts the INI format cannot carry unchanged: surrounding blanks are trimmed and matching
// quotes removed on reading, and a bare carriage return cannot be written.
bool textsSurviveTheFile(const kw::MainWindow &f) {
    const kw::Edit *boxes[] = {
        &f.edtBreite,      &f.edtSubBreite, &f.edtAWinkel2, &f.edtAWinkel3,        &f.edtAWinkel4,
        &f.edtAWinkel5,    &f.edtAWinkel6,  &f.edtARadius1, &f.edtARadius2,        &f.edtARadius3,
        &f.edtARadius4,    &f.edtARadius5,  &f.edtARadius6, &f.edtTextur1FileName, &f.edtTextur1Laenge,
        &f.edtTexStart,    &f.EdtTexEnde,   &f.edtSubTex,   &f.edtRTexFile,        &f.edtRTexLaenge,
        &f.edtR1TexStart1, &f.edtR1breite,  &f.edtR1Winkel, &f.edtR1TexEnde1};
    for (const kw::Edit *b : boxes) {
        const std::string &t = b->text;
        if (t.find_first_of("\r\"'") != std::string::npos ||
            (!t.empty() && (std::string(" \t").find(t.front()) != std::string::npos ||
                            std::string(" \t").find(t.back()) != std::string::npos)))
            return false;
    }
    return true;
}

std::vector<std::string> state(kw::MainWindow &f) {
    std::vector<std::string> s = {
        f.edtBreite.text,     f.edtSubBreite.text,        f.edtTextur1FileName.text, f.edtTextur1Laenge.text,
        f.edtTexStart.text,   f.EdtTexEnde.text,          f.edtSubTex.text,          f.edtRTexFile.text,
        f.edtRTexLaenge.text, f.edtR1TexStart1.text,      f.edtR1breite.text,        f.edtR1Winkel.text,
        f.edtR1TexEnde1.text, std::to_string(f.nSegments)};
    for (int j = 1; j <= 6; ++j)
        s.push_back(f.radiusBox(j)->text);
    // The keys of switched-off branches are not saved, so only the cascade as far as it
    // reaches can come back.
    const bool a4 = f.cboA4enable.checked(), a5 = a4 && f.cboA5enable.checked(),
               a6 = a5 && f.cboA6enable.checked();
    s.push_back(f.edtAWinkel2.text);
    s.push_back(f.edtAWinkel3.text);
    s.push_back(a4 ? f.edtAWinkel4.text + "/" + (f.cboA5enable.checked() ? "1" : "0") : "-");
    s.push_back(a5 ? f.edtAWinkel5.text + "/" + (f.cboA6enable.checked() ? "1" : "0") : "-");
    s.push_back(a6 ? f.edtAWinkel6.text : "-");
    for (const kw::CheckBox *c : {&f.cboSubDiv, &f.cboA4enable, &f.cboRenable})
        s.push_back(c->checked() ? "1" : "0");
    for (std::size_t k = 1; k <= 12; ++k)
        for (double v : {f.segmente[k].Breite, f.segmente[k].Winkel, f.segmente[k].Ende})
            s.push_back(kw::FormatGeneral(v, '.'));
    s.push_back(kw::FormatGeneral(f.minWinkel, '.'));
    return s;
}

// Every parameter save replaces its file some sixty times; on a disk that flushes each
// replacement this dominates the test, so the scratch folder goes to memory where it can.
std::string fastScratchBase() {
    std::error_code ec;
    return std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "";
}

TEST(Robustness, ThousandDamagedParameterFiles) {
    Mutator mutator(goodParameterFile(), 20140615u);
    TempFolder dir(fastScratchBase());
    const std::string path = dir.file("p.ini");
    std::map<std::string, int> outcomes;
    int roundTrips = 0;
    for (int i = 0; i < 1000; ++i) {
        const Mutant m = mutator.next();
        SCOPED_TRACE("mutant " + std::to_string(i) + " (" + m.kind + ")");
        writeBytes(path, m.bytes);
        Window w(dir.path(), i % 2 ? ',' : '.');
        kw::MainWindow &f = w.form;
        w.platform.openAnswers = {path};
        const bool loaded = f.handle([&] { f.bbnLoadParaClick(); });

        EXPECT_EQ(f.lblParameter1.caption, "Parameter geladen aus");
        EXPECT_EQ(f.lblParameter.caption, "p.ini");
        EXPECT_GE(f.nSegments, 1);
        EXPECT_LE(f.nSegments, kw::MaxSegments);
        EXPECT_GE(f.shownSegment, 1);
        EXPECT_LE(f.shownSegment, kw::MaxSegments);
        if (loaded) {
            EXPECT_TRUE(w.platform.errors.empty());
            EXPECT_EQ(f.sedRandNr.maxValue, f.nSegments);
            EXPECT_EQ(f.gborRTex.caption, "Randsegmente: " + std::to_string(f.nSegments));
            EXPECT_EQ(f.shownSegment, 1);
            ++outcomes["loaded"];
        } else {
            ASSERT_EQ(w.platform.errors.size(), 1u);
            EXPECT_TRUE(isLoadMessage(w.platform.errors[0])) << w.platform.errors[0].substr(0, 200);
            ++outcomes[w.platform.errors[0].rfind('\'', 0) == 0 ? "conversion" : w.platform.errors[0]];
        }
        // The editor still works after whatever the load did.
        f.edtR1breite.text = "1";
        f.edtR1Winkel.text = "0";
        f.edtR1TexEnde1.text = "1";
        EXPECT_TRUE(f.handle([&] { f.gborRTexExit(); }));

        if (loaded && textsSurviveTheFile(f) && outcomes["loaded"] % 3 == 0) {
            const std::vector<std::string> before = state(f);
            std::filesystem::remove(dir.file("wieder.ini"));
            w.platform.saveAnswers = {dir.file("wieder.ini")};
            ASSERT_TRUE(f.handle([&] { f.bbnSaveParaClick(); })) << w.platform.errors.back();
            Window fresh(dir.path(), i % 3 ? '.' : ',');
            fresh.platform.openAnswers = {dir.file("wieder.ini")};
            fresh.form.handle([&] { fresh.form.bbnLoadParaClick(); });
            // The closing angle of junk angle texts fails the same way in both windows, after
            // every value has been set.
            const std::vector<std::string> after = state(fresh.form);
            for (std::size_t k = 0; k < before.size(); ++k) {
                // The largest doubles are written as the largest 15-digit number that reads back.
                const bool largest =
                    before[k] == "1.79769313486232E308" || before[k] == "-1.79769313486232E308";
                EXPECT_EQ(after[k], largest ? before[k].substr(0, before[k].size() - 5) + "1E308" : before[k])
                    << "entry " << k;
            }
            EXPECT_TRUE(fresh.platform.errors.empty() || !w.platform.errors.empty())
                << fresh.platform.errors[0].substr(0, 200);
            ++roundTrips;
        }
    }
    for (const auto &[kind, n] : outcomes)
        std::cout << "  " << kind << ": " << n << "\n";
    std::cout << "  saved and loaded back: " << roundTrips << "\n";
    // Both outcomes occur often: the generator neither only breaks nor never breaks a file.
    EXPECT_GT(outcomes["loaded"], 200);
    EXPECT_GT(outcomes["conversion"], 100);
    EXPECT_GT(roundTrips, 80);
}

} // namespace
