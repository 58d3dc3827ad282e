// What the file layer costs: loading a 10 MB parameter file through the window, and what
// flushing a replaced file to the disk adds to a run.
#include "app/MainWindow.h"
#include "base/FileWrite.h"
#include "crossing/GenerationRun.h"
#include "tests/support/LargeCrossing.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Answers the open dialog with one file; nothing else is asked during a load.
class LoadPlatform : public kw::Platform {
  public:
    std::string file;
    std::optional<std::string> openDialog(const kw::FileDialogOptions &) override { return file; }
    std::optional<std::string> saveDialog(const kw::FileDialogOptions &) override { return std::nullopt; }
    void warningBox(const std::string &) override {}
    void informationBox(const std::string &) override {}
    void errorBox(const std::string &m) override { errors.push_back(m); }
    bool question(const std::string &) override { return false; }
    void setClipboardText(const std::string &) override {}
    char decimalSeparator() override { return ','; }
    std::string currentDirectory() override { return "/tmp"; }
    std::vector<std::string> errors;
};

// A folder on a real disk, where a flush has to reach the device: KW_BENCH_DISK_DIR, else the
// working directory.
std::string diskFolder() {
    const char *dir = std::getenv("KW_BENCH_DISK_DIR");
    return dir && *dir ? dir : ".";
}

std::string benchPath(const char *name) {
    return diskFolder() + "/knotenwerk_bench_" + std::to_string(::getpid()) + "_" + name;
}

// A saved parameter set with 10 MB of filler inside the section read most: empty lines (the
// file of the report that took minutes), or key lines that are never asked for.
std::string parameterFile(bool keyLines) {
    std::string filler;
    for (int i = 0; filler.size() < 10u << 20; ++i)
        filler += keyLines ? "unbenutzt" + std::to_string(i) + "=0,5\r\n" : "\r\n";
    std::string s = "[Fahrbahn_Geo]\r\nRadius1=3\r\nBreite=7\r\nSubDiv=0\r\n[Abzweig]\r\nWinkel2=120\r\n"
                    "Winkel3=120\r\nNr4=0\r\n[Fahrbahn_Textur]\r\nFileName=road_diffuse.dds\r\n[Rand]\r\n"
                    "enabled=1\r\nnSegments=3\r\n[Rand_Geo]\r\nBreite1=1\r\n";
    s += filler;
    s += "Winkel1=5\r\nBreite2=2\r\n[Rand_Textur]\r\nEnde1=0,5\r\n[Preferences]\r\nminWinkel=2,5\r\n";
    return s;
}

void loadParameterFile(benchmark::State &state, bool keyLines) {
    const std::string path = benchPath("param.ini");
    const std::string bytes = parameterFile(keyLines);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    LoadPlatform platform;
    platform.file = path;
    kw::MainWindow form(platform);
    form.handle([&] { form.FormCreate(false); });
    for (auto _ : state) {
        if (!form.handle([&] { form.bbnLoadParaClick(); }) || form.edtR1Winkel.text != "5") {
            state.SkipWithError("load failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
    ::unlink(path.c_str());
}

void BM_LoadParameterFile10MBEmptyLines(benchmark::State &state) {
    loadParameterFile(state, false);
}
void BM_LoadParameterFile10MBUnusedKeys(benchmark::State &state) {
    loadParameterFile(state, true);
}

// The bytes of the largest crossing's i3D file.
std::string largeDocument() {
    kw::CrossingModel model;
    const kw::CrossingInputs in = kwtest::largeCrossing();
    kw::buildCrossingModel(in, model);
    return kw::writeI3dDocument(kw::i3dScene(in), model.mesh);
}

// Replacing a file of the large crossing's size on the disk, with and without the flushes.
void replaceLargeFile(benchmark::State &state, kw::Durability durability) {
    const std::string bytes = largeDocument();
    const std::string path = benchPath("replace.i3d");
    for (auto _ : state)
        kw::replaceFileContents(path, bytes, durability);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    ::unlink(path.c_str());
}

void BM_ReplaceLargeI3dFlushed(benchmark::State &state) {
    replaceLargeFile(state, kw::Durability::ToDisk);
}
void BM_ReplaceLargeI3dUnflushed(benchmark::State &state) {
    replaceLargeFile(state, kw::Durability::Unflushed);
}

// A whole run of the large crossing to the disk, as the program does it (flushed).
void BM_GenerationRunLargeOnDisk(benchmark::State &state) {
    kw::CrossingInputs in = kwtest::largeCrossing();
    in.i3dFileName = benchPath("run.i3d");
    for (auto _ : state) {
        kw::RunLog log;
        if (kw::GenerationRun(in, log) != kw::RunEnd::Completed) {
            state.SkipWithError("run did not complete");
            break;
        }
    }
    ::unlink(in.i3dFileName.c_str());
}

double fastest(const std::vector<double> &v) {
    return *std::min_element(v.begin(), v.end());
}

BENCHMARK(BM_LoadParameterFile10MBEmptyLines)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_LoadParameterFile10MBUnusedKeys)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_ReplaceLargeI3dFlushed)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ReplaceLargeI3dUnflushed)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_GenerationRunLargeOnDisk)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

} // namespace

BENCHMARK_MAIN();
