// Computes preview pictures on a thread of their own, so that the window's thread never
// waits for one. The newest request wins: a request overtakes the one that waits or runs,
// the overtaken computation is asked to stop at its next step, and its picture is never
// handed out. The owner's thread hands in inputs and takes finished frames; the worker
// touches nothing of the owner but the hand-over below, and tells of a finished frame
// through `finished`, which it calls on its own thread (it should only wake the owner).
#pragma once

#include "view/PreviewGeometry.h"
#include "view/PreviewModel.h"
#include "view/Scene3D.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace kw {

// A result and its polygons, as the pane shows them, and the 3D view's scenes of it when
// they were asked for (shared: the 3D view keeps them while the pane moves on). Of a result
// with more than kSceneQuickTriangles triangles the worker keeps only what a shown picture
// reads: its mesh, the data per vertex and per triangle and its outlines are freed once the
// polygons and scenes are made (scenes of such a result are only ever made on the worker,
// from a new computation), and the counts below tell its size.
struct PreviewFrame {
    PreviewResult result;
    PreviewGeometry geometry;
    std::shared_ptr<const SceneSet> scenes;
    std::size_t meshVertices = 0, meshTriangles = 0;
};

// The frame of a result shown at once, made on the caller's thread: its polygons, and its
// scenes when `withScenes`; the result is kept whole.
PreviewFrame frameOf(PreviewResult result, bool withScenes);

// Whether the scenes a shown frame lacks must come from computing its inputs again on the
// worker: a large result's mesh is gone once its picture is made. Otherwise addScenes makes
// them at once.
bool scenesNeedWorker(const PreviewFrame &frame);
void addScenes(PreviewFrame &frame);

// What the worker runs for one request: kw::makePreview, with the window's names for its
// boxes, unless a test or benchmark wants another (a slow or gated one). It must return soon
// once `stop` is requested.
using PreviewComputation = std::function<PreviewResult(const CrossingInputs &, std::stop_token)>;

class PreviewWorker {
  public:
    // `computation` serves every request until setComputation() replaces it.
    PreviewWorker(std::function<void()> finished, PreviewComputation computation);
    // Stops the running computation and waits for the thread; nothing is called afterwards.
    ~PreviewWorker();
    PreviewWorker(const PreviewWorker &) = delete;
    PreviewWorker &operator=(const PreviewWorker &) = delete;

    void setComputation(PreviewComputation computation);
    // Whether frames of requests from now on carry the 3D view's scenes.
    void setScenesWanted(bool wanted) { scenesWanted_ = wanted; }
    bool scenesWanted() const { return scenesWanted_; }
    // Starts computing `in`, overtaking whatever waits, runs or is finished but not taken.
    void request(CrossingInputs in);
    // Overtakes whatever waits, runs or is finished but not taken, without a new request.
    void cancel();
    // The frame of the newest request once it is finished; each frame is taken once.
    std::optional<PreviewFrame> take();
    // True while the newest request waits or runs.
    bool busy() const;
    // Waits up to `ms` milliseconds until the newest request is finished; false on timeout.
    bool waitUntilFinished(int ms) const;
    // Frees `old` on the worker: a fine picture's million vertices take longer to free than
    // one frame of the window lasts.
    void dispose(PreviewFrame old);

  private:
    void run(const std::stop_token &threadStop);
    void dropReady();

    const std::function<void()> finished_;
    PreviewComputation computation_; // the owner's thread only
    bool scenesWanted_ = false;      // the owner's thread only

    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    // Under mutex_: the request waiting to start, the stop of the one running, the frame
    // finished, and the number of the newest request and of the last one finished.
    std::optional<CrossingInputs> waiting_;
    PreviewComputation waitingComputation_;
    bool waitingScenes_ = false;
    std::stop_source running_;
    std::optional<PreviewFrame> ready_;
    std::vector<PreviewFrame> discarded_;
    std::uint64_t newest_ = 0;
    std::uint64_t done_ = 0;

    std::jthread thread_; // last: starts once everything above exists
};

} // namespace kw
