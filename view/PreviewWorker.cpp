#include "view/PreviewWorker.h"

#include "base/Background.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <utility>

namespace kw {

PreviewWorker::PreviewWorker(std::function<void()> finished, PreviewComputation computation)
    : finished_(std::move(finished)), computation_(std::move(computation)),
      thread_([this](const std::stop_token &stop) { run(stop); }) {}

PreviewWorker::~PreviewWorker() {
    {
        const std::lock_guard lock(mutex_);
        running_.request_stop();
        waiting_.reset();
    }
    thread_.request_stop();
    thread_.join();
}

// Under mutex_: a finished frame nobody took is freed on the worker like any other.
void PreviewWorker::dropReady() {
    if (ready_) discarded_.push_back(std::move(*ready_));
    ready_.reset();
}

void PreviewWorker::setComputation(PreviewComputation computation) {
    computation_ = std::move(computation);
}

void PreviewWorker::request(CrossingInputs in) {
    {
        const std::lock_guard lock(mutex_);
        running_.request_stop();
        dropReady();
        waiting_ = std::move(in);
        waitingComputation_ = computation_;
        waitingScenes_ = scenesWanted_;
        ++newest_;
    }
    changed_.notify_all();
}

void PreviewWorker::cancel() {
    {
        const std::lock_guard lock(mutex_);
        running_.request_stop();
        dropReady();
        waiting_.reset();
        done_ = ++newest_;
    }
    changed_.notify_all();
}

std::optional<PreviewFrame> PreviewWorker::take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(ready_, std::nullopt);
}

bool PreviewWorker::busy() const {
    const std::lock_guard lock(mutex_);
    return done_ != newest_;
}

bool PreviewWorker::waitUntilFinished(int ms) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_ == newest_; });
}

void PreviewWorker::dispose(PreviewFrame old) {
    {
        const std::lock_guard lock(mutex_);
        discarded_.push_back(std::move(old));
    }
    changed_.notify_all();
}

namespace {

// What a shown picture no longer reads of a large result: a fine crossing's hundreds of
// megabytes would otherwise stay while its picture is shown and while the next one is made.
void releaseMeshData(PreviewResult &r) {
    std::vector<VertexPlace>().swap(r.mesh.vertices);
    std::vector<std::array<int, 3>>().swap(r.mesh.triangles);
    std::vector<std::uint8_t>().swap(r.triangleIsVerge);
    std::vector<std::uint8_t>().swap(r.triangleFacesDown);
    std::vector<int>().swap(r.triangleCorner);
    std::vector<std::int8_t>().swap(r.vertexRow);
    returnFreedMemory();
}

// The frame of a computed result. Of a large one, what its pictures do not read goes as soon
// as nothing reads it any more (the corners of the triangles at once, the outlines once the
// polygons hold them, the triangles once the simplifier has read them, the vertices once the
// scenes are made), so that the computation's steps do not all hold the whole mesh beside the
// picture shown meanwhile.
PreviewFrame computedFrame(PreviewResult result, bool withScenes, const std::stop_token &stop) {
    PreviewFrame frame;
    frame.meshVertices = result.mesh.vertices.size();
    frame.meshTriangles = result.mesh.triangles.size();
    frame.result = std::move(result);
    const bool large = scenesNeedWorker(frame);
    PreviewResult &r = frame.result;
    if (large) std::vector<int>().swap(r.triangleCorner);
    if (!stop.stop_requested()) frame.geometry = buildPreviewGeometry(r, stop);
    if (large) {
        std::vector<PreviewPoint>().swap(r.outline);
        std::vector<PreviewPoint>().swap(r.subdivisionLine);
    }
    if (withScenes && !stop.stop_requested())
        frame.scenes =
            std::make_shared<const SceneSet>(large ? buildSceneSetFreeingTriangles(r, scenePalette(), stop)
                                                   : buildSceneSet(r, scenePalette(), stop));
    if (large) releaseMeshData(r);
    return frame;
}

} // namespace

PreviewFrame frameOf(PreviewResult result, bool withScenes) {
    PreviewFrame frame;
    frame.meshVertices = result.mesh.vertices.size();
    frame.meshTriangles = result.mesh.triangles.size();
    frame.geometry = buildPreviewGeometry(result);
    frame.result = std::move(result);
    if (withScenes) addScenes(frame);
    return frame;
}

bool scenesNeedWorker(const PreviewFrame &frame) {
    return frame.meshTriangles > kSceneQuickTriangles;
}

void addScenes(PreviewFrame &frame) {
    frame.scenes = std::make_shared<const SceneSet>(buildSceneSet(frame.result, scenePalette()));
}

void PreviewWorker::run(const std::stop_token &threadStop) {
    // A key typed while a picture is computed does not wait for a time slice of the
    // computation.
    lowerThisThreadsPriority();
    for (;;) {
        std::optional<CrossingInputs> in;
        PreviewComputation compute;
        bool scenes = false;
        std::uint64_t number = 0;
        std::stop_token stop;
        std::vector<PreviewFrame> discarded;
        {
            std::unique_lock lock(mutex_);
            if (!changed_.wait(lock, threadStop,
                               [this] { return waiting_.has_value() || !discarded_.empty(); }))
                return;
            discarded.swap(discarded_);
            if (waiting_) {
                in = std::move(waiting_);
                waiting_.reset();
                compute = std::move(waitingComputation_);
                scenes = waitingScenes_;
                number = newest_;
                running_ = std::stop_source();
                stop = running_.get_token();
            }
        }
        if (!discarded.empty()) {
            discarded.clear(); // freed outside the lock, before the next picture needs the memory
            returnFreedMemory();
        }
        if (!in) continue;
        PreviewFrame frame = computedFrame(compute(*in, stop), scenes, stop);
        bool handOut = false;
        {
            const std::lock_guard lock(mutex_);
            // A newer request overtook this one while it ran: its picture is never shown.
            if (number == newest_ && !stop.stop_requested()) {
                ready_ = std::move(frame);
                done_ = number;
                handOut = true;
            }
        }
        if (handOut) {
            changed_.notify_all();
            finished_();
        }
        // An overtaken frame is freed here, on the worker, not on the owner's thread.
    }
}

} // namespace kw
