// run_in_thread: the bridge object, the detached worker threads, the wait for them
// as the application ends, and error texts.
#include "app/widgets/run_in_thread.h"

#include <QCoreApplication>
#include <QMetaType>

#include <condition_variable>
#include <thread>

namespace kestrona {

std::string describe_exception(const std::exception_ptr& error) {
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

namespace {

// How long the application's end waits for workers still running: long enough for
// a whole-sheet reading of a large drawing, short enough that a stuck worker does
// not keep a closed program alive.
constexpr std::chrono::seconds EXIT_WAIT{20};

// The workers still running. Never destroyed: a worker that outlives the wait
// still counts itself out after the static objects are gone.
struct RunningWork {
    std::mutex mutex;
    std::condition_variable finished;
    int count = 0;
};

RunningWork& running_work() {
    static auto* work = new RunningWork;
    return *work;
}

void wait_at_exit() {
    (void)wait_for_running_work(EXIT_WAIT);
}

} // namespace

bool wait_for_running_work(std::chrono::milliseconds limit) {
    RunningWork& work = running_work();
    std::unique_lock<std::mutex> lock(work.mutex);
    return work.finished.wait_for(lock, limit, [&work] { return work.count == 0; });
}

namespace detail {

RunnerBridge::RunnerBridge(QObject* parent) : QObject(parent), channel_(std::make_shared<Channel>()) {
    static const int registered = qRegisterMetaType<kestrona::detail::Delivery>("kestrona::detail::Delivery");
    (void)registered;
    channel_->bridge = this;
}

RunnerBridge::~RunnerBridge() {
    // A worker that finishes later finds no bridge and drops its result.
    std::lock_guard<std::mutex> lock(channel_->mutex);
    channel_->bridge = nullptr;
}

void start_detached(std::function<void()> body) {
    // The application's end waits for the workers before the program's static
    // objects (patterns, tables, the OCR data folder) are destroyed under them.
    static const bool registered = [] {
        qAddPostRoutine(wait_at_exit);
        return true;
    }();
    (void)registered;
    RunningWork& work = running_work();
    {
        std::lock_guard<std::mutex> lock(work.mutex);
        ++work.count;
    }
    const auto count_out = [&work] {
        std::lock_guard<std::mutex> lock(work.mutex);
        if (--work.count == 0) {
            work.finished.notify_all();
        }
    };
    try {
        std::thread([body = std::move(body), count_out] {
            body();
            count_out();
        }).detach(); // a stuck worker keeps the process alive only for EXIT_WAIT
    } catch (...) {
        count_out(); // no thread started: nothing to wait for
        throw;
    }
}

void post_delivery(const std::shared_ptr<RunnerBridge::Channel>& channel, Delivery delivery) {
    // The lock keeps the bridge alive while the queued event is posted; the
    // bridge's destructor removes events still pending for it.
    std::lock_guard<std::mutex> lock(channel->mutex);
    if (channel->bridge) {
        emit channel->bridge->delivered(std::move(delivery));
    }
}

} // namespace detail
} // namespace kestrona
