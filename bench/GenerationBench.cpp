// How long a press of "Go" takes, end to end, against the floor set by the file system: one
// write() of the same number of bytes.
#include "crossing/GenerationRun.h"
#include "tests/support/LargeCrossing.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Memory-backed when available, so that the numbers measure the program, not the disk.
std::string benchFolder() {
    struct stat st {};
    if (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return "/tmp";
}

std::string outputPath(const char *name) {
    std::string path = benchFolder();
    path += "/knotenwerk_bench_";
    path += std::to_string(::getpid());
    path += '_';
    path += name;
    path += ".i3d";
    return path;
}

kw::CrossingInputs defaultCrossing() {
    kw::CrossingInputs in;
    in.i3dFileName = outputPath("default");
    return in;
}

// The largest crossing a user is likely to build.
kw::CrossingInputs largeCrossing() {
    kw::CrossingInputs in = kwtest::largeCrossing();
    in.i3dFileName = outputPath("large");
    return in;
}

long long fileSize(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

void runGeneration(benchmark::State &state, const kw::CrossingInputs &in) {
    kw::CrossingModel model;
    if (!kw::buildCrossingModel(in, model)) {
        state.SkipWithError("angle sum too large");
        return;
    }
    for (auto _ : state) {
        kw::RunLog log;
        if (kw::GenerationRun(in, log) != kw::RunEnd::Completed) {
            state.SkipWithError("run did not complete");
            break;
        }
        benchmark::DoNotOptimize(log.lines.data());
    }
    const long long bytes = fileSize(in.i3dFileName);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * model.mesh.vertexCount);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
    state.counters["vertices"] = model.mesh.vertexCount;
    state.counters["file_bytes"] = static_cast<double>(bytes);
    ::unlink(in.i3dFileName.c_str());
}

void BM_GenerationRunDefault(benchmark::State &state) {
    runGeneration(state, defaultCrossing());
}

void BM_GenerationRunSixBranchesVerge12(benchmark::State &state) {
    runGeneration(state, largeCrossing());
}

// The same run with the connectors' splines on: the figure to hold against the run without
// them (their share should stay below a tenth).
void BM_GenerationRunSixBranchesVerge12WithSplines(benchmark::State &state) {
    kw::CrossingInputs in = largeCrossing();
    in.SplinesErzeugen = true;
    in.splinesFileName = outputPath("large_splines");
    runGeneration(state, in);
    ::unlink(in.splinesFileName.c_str());
}

// The floor for (b): open, one write() of the same number of bytes, close.
void BM_SingleWriteOfTheSameBytes(benchmark::State &state) {
    const kw::CrossingInputs in = largeCrossing();
    kw::RunLog log;
    if (kw::GenerationRun(in, log) != kw::RunEnd::Completed) {
        state.SkipWithError("run did not complete");
        return;
    }
    const std::string bytes(static_cast<std::size_t>(fileSize(in.i3dFileName)), 'x');
    ::unlink(in.i3dFileName.c_str());
    const std::string path = outputPath("write");
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            state.SkipWithError("write failed");
            if (fd >= 0) ::close(fd);
            break;
        }
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    ::unlink(path.c_str());
}

// On a machine shared with other work the fastest repetition is the steadiest figure; run
// with --benchmark_repetitions=N to get it next to mean and median.
double fastest(const std::vector<double> &v) {
    return *std::min_element(v.begin(), v.end());
}

BENCHMARK(BM_GenerationRunDefault)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_GenerationRunSixBranchesVerge12)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_GenerationRunSixBranchesVerge12WithSplines)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_SingleWriteOfTheSameBytes)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

} // namespace
