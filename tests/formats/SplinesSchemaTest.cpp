// Splines files as xmllint judges them against the schema of the i3D elements they use
// (data/splines.xsd): the documents the writer makes pass, a document that breaks one of the
// rules does not, so the schema is known to judge.
#include "formats/SplinesWriter.h"

#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool haveXmllint() {
    return std::system("command -v xmllint >/dev/null 2>&1") == 0;
}

// xmllint's verdict on `document`, and what it said.
bool valid(const std::string &document, std::string &said) {
    kwtest::TempFolder dir;
    const auto path = dir.path() / "s.i3d";
    kwtest::writeBytes(path, document);
    const auto verdict = dir.path() / "verdict.txt";
    const std::string command = "xmllint --noout --schema '" KW_TEST_DATA "/splines.xsd' '" + path.string() +
                                "' >'" + verdict.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    said = kwtest::readBytes(verdict);
    return status == 0;
}

// The points every curve of `document` refers to.
const std::vector<kw::SplinePoint> kPoints{{0, 0.1, -6.5}, {0, 0.1, -5}, {-1, 0.1, -3}, {-2.5, 0.1, 0}};

kw::SplineDocument document(kw::SplineKind kind, int curves) {
    kw::SplineDocument doc;
    doc.groupName = "Kreuzung Süd";
    doc.kind = kind;
    doc.program = "Knotenwerk";
    doc.version = "1.0.2";
    for (int i = 0; i < curves; ++i)
        doc.curves.push_back({std::to_string(i + 1) + "-x", kPoints});
    return doc;
}

TEST(SplinesSchema, WrittenDocumentsAreValid) {
    if (!haveXmllint()) GTEST_SKIP() << "xmllint is not installed";
    for (const kw::SplineKind kind : {kw::SplineKind::Traffic, kw::SplineKind::Ai})
        for (int curves : {0, 1, 12}) {
            std::string said;
            EXPECT_TRUE(valid(kw::writeSplinesDocument(document(kind, curves)), said)) << said;
        }
}

TEST(SplinesSchema, ACurveOfThreePointsIsRefused) {
    if (!haveXmllint()) GTEST_SKIP() << "xmllint is not installed";
    kw::SplineDocument doc = document(kw::SplineKind::Traffic, 2);
    doc.curves[1].points = doc.curves[1].points.first(3);
    std::string said;
    EXPECT_FALSE(valid(kw::writeSplinesDocument(doc), said));
    EXPECT_NE(said.find("cv"), std::string::npos) << said;
}

} // namespace
