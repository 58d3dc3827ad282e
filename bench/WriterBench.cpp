// The writers side by side on the large crossing: the i3D document, binary glTF and OBJ with
// its material library, each formed in memory (bytes per second of the file formed).
#include "crossing/GenerationRun.h"
#include "formats/GltfWriter.h"
#include "formats/I3dWriter.h"
#include "formats/ObjWriter.h"
#include "tests/support/LargeCrossing.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// What the benchmarks share: one scene and one mesh made from the same inputs. `ok` keeps the
// result of building the model, and `writer` checks it before its loop starts.
struct Large {
    kw::I3dScene scene;
    kw::Mesh mesh;
    bool ok = false;
};

// Built on the first call and kept until the program ends, so later benchmarks and repetitions
// reuse it. `writer` calls this before its timing loop, which keeps the building out of the
// measured time.
const Large &large() {
    static const Large l = [] {
        Large x;
        const kw::CrossingInputs in = kwtest::largeCrossing();
        kw::CrossingModel m;
        x.ok = kw::buildCrossingModel(in, m);
        x.scene = kw::i3dScene(in);
        x.mesh = std::move(m.mesh);
        return x;
    }();
    return l;
}

template <class Write> void writer(benchmark::State &state, Write write) {
    const Large &l = large();
    if (!l.ok) {
        state.SkipWithError("angle sum too large");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = write(l);
        benchmark::ClobberMemory();
    }
    // `bytes` holds the size from the last pass only, so the total relies on every pass forming a
    // file of the same size: 10 passes of 2000 bytes count as 20000.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.counters["vertices"] = static_cast<double>(l.mesh.vertices.size());
}

void BM_WriteLargeI3d(benchmark::State &state) {
    writer(state, [](const Large &l) {
        std::size_t n = 0;
        // The sink adds up the lengths of the pieces and keeps none of them: pieces of 100 and 50
        // bytes give 150.
        kw::writeI3dDocument(l.scene, l.mesh, [&n](std::string_view b) {
            n += b.size();
            benchmark::DoNotOptimize(b.data());
        });
        return n;
    });
}

void BM_WriteLargeGlb(benchmark::State &state) {
    writer(state, [](const Large &l) {
        std::size_t n = 0;
        kw::writeGlb(l.scene, l.mesh, [&n](std::string_view b) {
            n += b.size();
            benchmark::DoNotOptimize(b.data());
        });
        return n;
    });
}

void BM_WriteLargeObj(benchmark::State &state) {
    writer(state, [](const Large &l) {
        const kw::ObjDocuments d = kw::writeObj(l.scene, l.mesh, "large.mtl");
        benchmark::DoNotOptimize(d.obj.data());
        return d.obj.size() + d.mtl.size();
    });
}

} // namespace

BENCHMARK(BM_WriteLargeI3d)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WriteLargeGlb)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WriteLargeObj)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
