// A run's files as one set: outputs that are one file are refused before anything is written,
// numbers or names a format cannot hold write none of the files, and every file error names
// its file.
#include "base/Errors.h"
#include "crossing/GenerationRun.h"

#include "TestSupport.h"
#include "tests/support/Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kwtest::readBytes;
using kwtest::TempFolder;
using kwtest::writeBytes;
using Lines = std::vector<std::string>;

// The error box's text of the run's error, or a marker when it completes.
std::string runError(const kw::CrossingInputs &in) {
    kw::RunLog log;
    try {
        kw::GenerationRun(in, log);
    } catch (const kw::Error &e) {
        for (const std::string &line : log.lines)
            EXPECT_EQ(line.find("Endkoordinaten"), std::string::npos);
        return kw::errorBoxText(e);
    }
    return "<kein Fehler>";
}

kw::CrossingInputs writing(const TempFolder &dir, const Lines &names) {
    kw::CrossingInputs in = kwtest::startUp();
    in.i3dFileName = dir.file(names.front());
    for (std::size_t i = 1; i < names.size(); ++i)
        in.furtherFileNames.push_back(dir.file(names[i]));
    return in;
}

struct CollisionCase {
    const char *what;
    Lines outputs;
    // The two files the message names, as indices into outputs; an OBJ file's material
    // library is named by its OBJ file's index with `mtl`.
    int first, second;
    bool firstIsMtl, secondIsMtl;
};

class CollidingOutputs : public ::testing::TestWithParam<CollisionCase> {};

TEST_P(CollidingOutputs, AreRefusedBeforeAnythingIsWritten) {
    const CollisionCase &c = GetParam();
    TempFolder dir;
    writeBytes(dir / "c.mtl", "alt");
    const kw::CrossingInputs in = writing(dir, c.outputs);
    const auto shown = [&](int i, bool mtl) {
        const std::string path = dir.file(c.outputs[static_cast<std::size_t>(i)]);
        if (!mtl) return path;
        return path.substr(0, path.size() - 4) + ".mtl (die Materialdatei zu " +
               c.outputs[static_cast<std::size_t>(i)] + ")";
    };
    EXPECT_EQ(runError(in), "Die Ausgaben " + shown(c.first, c.firstIsMtl) + " und " +
                                shown(c.second, c.secondIsMtl) + " sind dieselbe Datei.");
    EXPECT_EQ(kwtest::folderEntries(dir.path()), Lines{"c.mtl"});
    EXPECT_EQ(readBytes(dir / "c.mtl"), "alt");
}

INSTANTIATE_TEST_SUITE_P(
    Names, CollidingOutputs,
    ::testing::Values(CollisionCase{"obj_then_its_mtl", {"c.obj", "c.mtl"}, 0, 1, true, false},
                      CollisionCase{"mtl_then_its_obj", {"c.mtl", "c.obj"}, 0, 1, false, true},
                      CollisionCase{"one_name_twice", {"k.glb", "x.i3d", "k.glb"}, 0, 2, false, false},
                      CollisionCase{"through_a_dot", {"k.i3d", "./k.i3d"}, 0, 1, false, false}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(RunSet, OneFileUnderTwoNamesIsRefused) {
    KW_POSIX_ONLY("symbolic and hard links");
    TempFolder dir;
    writeBytes(dir / "k.glb", "alt");
    fs::create_symlink("k.glb", dir / "link.glb");
    fs::create_hard_link(dir / "k.glb", dir / "hard.i3d");
    for (const char *other : {"link.glb", "hard.i3d"}) {
        SCOPED_TRACE(other);
        const std::string message = runError(writing(dir, {other, "k.glb"}));
        EXPECT_EQ(message,
                  "Die Ausgaben " + dir.file(other) + " und " + dir.file("k.glb") + " sind dieselbe Datei.");
        EXPECT_EQ(readBytes(dir / "k.glb"), "alt");
    }
}

TEST(RunSet, DifferentOutputsAreNoCollision) {
    TempFolder dir;
    EXPECT_EQ(runError(writing(dir, {"k.i3d", "k.glb", "k.obj", "l.obj"})), "<kein Fehler>");
    EXPECT_EQ(kwtest::folderEntries(dir.path()),
              (Lines{"k.glb", "k.i3d", "k.mtl", "k.obj", "l.mtl", "l.obj"}));
}

// A width beyond a 32-bit float: the i3D file alone holds it as always; with a glTF or OBJ
// file among the outputs none of them is written.
TEST(RunSet, NumbersAFormatCannotHoldWriteNoneOfTheFiles) {
    struct Case {
        Lines outputs;
        const char *format; // nullptr: the run completes
    };
    const Case cases[] = {{{"k.i3d"}, nullptr},
                          {{"k.i3d", "k.glb"}, "glTF"},
                          {{"k.obj", "k.i3d"}, "OBJ"},
                          {{"k.glb", "k.obj"}, "glTF"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.outputs.back());
        TempFolder dir;
        kw::CrossingInputs in = writing(dir, c.outputs);
        in.Breite = "1E39";
        const std::string message = runError(in);
        if (!c.format) {
            EXPECT_EQ(message, "<kein Fehler>");
            continue;
        }
        const std::string file = c.format == std::string("glTF") ? "k.glb" : "k.obj";
        EXPECT_EQ(message.rfind("Gleitkommaüberlauf: ", 0), 0u) << message;
        EXPECT_NE(message.find(std::string("passt nicht in die 32-Bit-Zahlen einer ") + c.format +
                               "-Datei.\n" + dir.file(file)),
                  std::string::npos)
            << message;
        EXPECT_EQ(kwtest::folderEntries(dir.path()), Lines{});
    }
}

// The splines file belongs to the set: a name it shares with an output is refused like any
// other collision, named as the file the user did not give it.
TEST(RunSet, TheSplinesFileCollidesLikeAnOutput) {
    TempFolder dir;
    kw::CrossingInputs in = writing(dir, {"k.i3d", "k_splines.i3d"});
    in.SplinesErzeugen = true;
    EXPECT_EQ(runError(in), "Die Ausgaben " + dir.file("k_splines.i3d") + " und " +
                                dir.file("k_splines.i3d") +
                                " (die Splines-Datei zu k.i3d) sind dieselbe Datei.");
    in = writing(dir, {"k.i3d", "k.obj"});
    in.SplinesErzeugen = true;
    in.splinesFileName = dir.file("k.mtl");
    EXPECT_EQ(runError(in), "Die Ausgaben " + dir.file("k.mtl") + " (die Materialdatei zu k.obj) und " +
                                dir.file("k.mtl") + " sind dieselbe Datei.");
    EXPECT_EQ(kwtest::folderEntries(dir.path()), Lines{});
}

// With the splines on, a failure in any file of the run, the splines file included, leaves
// every older file as it was and no new one.
TEST(RunSet, AFailingFileWithTheSplinesOnReplacesNothing) {
    struct Case {
        const char *what;
        Lines outputs;       // the mesh files; "FULL" is /dev/full
        std::string splines; // the splines file: "" beside k.i3d, "FULL" /dev/full, else in the folder
        std::string message; // its first line
    };
    const Case cases[] = {
        {"mesh_file_on_a_full_disk", {"FULL", "k.glb", "k.obj"}, "k_splines.i3d", "Zu wenig Speicherplatz."},
        {"last_output_on_a_full_disk", {"k.i3d", "k.obj", "FULL"}, "", "Zu wenig Speicherplatz."},
        {"splines_on_a_full_disk", {"k.i3d", "k.glb", "k.obj"}, "FULL", "Zu wenig Speicherplatz."},
        {"splines_in_a_missing_folder", {"k.i3d", "k.glb", "k.obj"}, "fehlt/s.i3d", "Datei nicht gefunden."},
        {"obj_in_a_missing_folder", {"k.i3d", "fehlt/k.obj"}, "", "Datei nicht gefunden."},
    };
    const Lines older{"k.glb", "k.i3d", "k.mtl", "k.obj", "k_splines.i3d"};
    for (const Case &c : cases) {
#ifdef _WIN32
        if (c.splines == "FULL" || std::find(c.outputs.begin(), c.outputs.end(), "FULL") != c.outputs.end())
            continue; // no /dev/full
#endif
        SCOPED_TRACE(c.what);
        TempFolder dir;
        for (const std::string &n : older)
            writeBytes(dir / n, "altes " + n);
        kw::CrossingInputs in = kwtest::startUp();
        const auto path = [&](const std::string &name) {
            return name == "FULL" ? "/dev/full" : dir.file(name);
        };
        in.i3dFileName = path(c.outputs.front());
        for (std::size_t i = 1; i < c.outputs.size(); ++i)
            in.furtherFileNames.push_back(path(c.outputs[i]));
        in.SplinesErzeugen = true;
        if (!c.splines.empty()) in.splinesFileName = path(c.splines);
        const std::string message = runError(in);
        EXPECT_EQ(message.substr(0, message.find('\n')), c.message) << message;
        EXPECT_EQ(kwtest::folderEntries(dir.path()), older);
        for (const std::string &n : older)
            EXPECT_EQ(readBytes(dir / n), "altes " + n) << n;
    }
}

// A fault of the splines (a value that cannot be used) is told before one of the mesh's files
// while it is written: the connectors are made ahead of the mesh's files.
TEST(RunSet, AFaultOfTheSplinesComesBeforeOneOfTheMeshFiles) {
#ifdef _WIN32
    GTEST_SKIP() << "no /dev/full";
#endif
    struct Case {
        const char *what;
        const char *spacing, *speed;
        std::string message; // its first line
    };
    const Case cases[] = {
        {"spacing_too_small", "0,001", "50", kw::msgSplineSpacing() + "."},
        {"speed_unreadable", "1", "schnell", "'schnell' ist kein gültiger Gleitkommawert."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        writeBytes(dir / "k_splines.i3d", "altes k_splines.i3d");
        kw::CrossingInputs in = kwtest::startUp();
        // The mesh's file fails while it is written.
        in.i3dFileName = "/dev/full";
        in.SplinesErzeugen = true;
        in.splinesFileName = dir.file("k_splines.i3d");
        in.SplinePunktabstand = c.spacing;
        in.SplineTempo = c.speed;
        const std::string message = runError(in);
        EXPECT_EQ(message.substr(0, message.find('\n')), c.message) << message;
        EXPECT_EQ(kwtest::folderEntries(dir.path()), Lines{"k_splines.i3d"});
        EXPECT_EQ(readBytes(dir / "k_splines.i3d"), "altes k_splines.i3d");
    }
    // Without a fault of the splines the mesh's own is told.
    TempFolder dir;
    kw::CrossingInputs in = kwtest::startUp();
    in.i3dFileName = "/dev/full";
    in.SplinesErzeugen = true;
    in.splinesFileName = dir.file("k_splines.i3d");
    const std::string message = runError(in);
    EXPECT_EQ(message.substr(0, message.find('\n')), "Zu wenig Speicherplatz.") << message;
    EXPECT_EQ(kwtest::folderEntries(dir.path()), Lines{});
}

// The same run without a fault replaces the whole set, the splines with it.
TEST(RunSet, TheSplinesAreReplacedWithTheMeshFiles) {
    TempFolder dir;
    const Lines older{"k.glb", "k.i3d", "k.mtl", "k.obj", "k_splines.i3d"};
    for (const std::string &n : older)
        writeBytes(dir / n, "altes " + n);
    kw::CrossingInputs in = writing(dir, {"k.i3d", "k.glb", "k.obj"});
    in.SplinesErzeugen = true;
    EXPECT_EQ(runError(in), "<kein Fehler>");
    EXPECT_EQ(kwtest::folderEntries(dir.path()), older);
    for (const std::string &n : older)
        EXPECT_NE(readBytes(dir / n), "altes " + n) << n;
    EXPECT_NE(readBytes(dir / "k_splines.i3d").find("<NurbsCurve "), std::string::npos);
}

TEST(RunSet, EveryFileErrorNamesItsFile) {
    TempFolder dir;
    const std::string message = runError(writing(dir, {"k.i3d", "fehlt/x.obj"}));
    EXPECT_EQ(message.rfind("Datei nicht gefunden.\n" + dir.file("fehlt/x.obj") + ": ", 0), 0u) << message;
    EXPECT_EQ(kwtest::folderEntries(dir.path()), Lines{});
}

} // namespace
