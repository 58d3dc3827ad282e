// A computation for the preview's worker that waits at a gate the test opens, so that a
// test can act while a picture is being computed, without depending on how fast it is.
#pragma once

#include "view/PreviewWorker.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace kwtest {

class Gate {
  public:
    // Waits until the gate is open (or, with `honourStop`, until the computation is asked
    // to stop), then computes the real picture, ignoring any stop.
    kw::PreviewComputation computation(bool honourStop) {
        return [this, honourStop](const kw::CrossingInputs &in, std::stop_token stop) {
            {
                std::unique_lock lock(mutex_);
                ++started_;
                changed_.notify_all();
                if (honourStop)
                    changed_.wait(lock, stop, [this] { return open_; });
                else
                    changed_.wait(lock, [this] { return open_; });
                stopsSeen_ += stop.stop_requested() ? 1 : 0;
            }
            kw::PreviewResult r = kw::makePreview(in);
            const std::lock_guard lock(mutex_);
            ++finished_;
            changed_.notify_all();
            return r;
        };
    }
    void open() { set(true); }
    void close() { set(false); }
    // Waits (up to ten seconds) until `n` computations have started / finished.
    bool started(int n) {
        return waitFor([&] { return started_ >= n; });
    }
    bool finished(int n) {
        return waitFor([&] { return finished_ >= n; });
    }
    int stopsSeen() {
        const std::lock_guard lock(mutex_);
        return stopsSeen_;
    }

  private:
    void set(bool open) {
        {
            const std::lock_guard lock(mutex_);
            open_ = open;
        }
        changed_.notify_all();
    }
    template <class F> bool waitFor(F done) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), done);
    }

    std::mutex mutex_;
    std::condition_variable_any changed_;
    bool open_ = false;
    int started_ = 0, finished_ = 0, stopsSeen_ = 0;
};

} // namespace kwtest
