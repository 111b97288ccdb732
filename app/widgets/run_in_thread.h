// run_in_thread: the background runner. One new thread per call runs `work`; its
// value, or the error it raised, comes back to `on_done` on the GUI thread through a
// queued signal of a small bridge object that lives on the calling thread.
//
// Thread safety: call from the GUI thread only. `work` must not touch widgets or the
// GUI thread's document; it receives nothing but the values it captured. `on_done`
// runs exactly once, on the GUI thread, always after run_in_thread has returned,
// unless `parent` (the bridge's owner) is destroyed first: then it never runs.
// Nothing here throws toward the caller; an error raised by `work` becomes the value.
// The QApplication's destructor waits (a bounded time) for workers still running.
#pragma once

#include <QObject>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace kestrona {

// What a background task produced: its value, or the error it raised.
template <class T> class TaskResult {
  public:
    static TaskResult of_value(T value) { return TaskResult(std::move(value)); }
    static TaskResult of_error(std::exception_ptr error) { return TaskResult(std::move(error)); }

    bool is_error() const { return std::holds_alternative<std::exception_ptr>(state_); }
    const T& value() const { return std::get<T>(state_); }
    T& value() { return std::get<T>(state_); }
    std::exception_ptr error() const { return is_error() ? std::get<std::exception_ptr>(state_) : nullptr; }
    // The error's message (what() of a std::exception), empty for a value.
    std::string error_message() const;

  private:
    explicit TaskResult(T value) : state_(std::move(value)) {}
    explicit TaskResult(std::exception_ptr error) : state_(std::move(error)) {}
    std::variant<T, std::exception_ptr> state_;
};

// A work without a value reports this.
struct NoValue {};

template <class T>
using work_value_t =
    std::conditional_t<std::is_void_v<std::invoke_result_t<T>>, NoValue, std::invoke_result_t<T>>;

std::string describe_exception(const std::exception_ptr& error);

// Waits until no worker started by run_in_thread is running, at most `limit`;
// returns whether none is.
bool wait_for_running_work(std::chrono::milliseconds limit);

template <class T> std::string TaskResult<T>::error_message() const {
    return is_error() ? describe_exception(error()) : std::string();
}

namespace detail {

using Delivery = std::function<void()>;

// Lives on the GUI thread; the worker emits `delivered` with a closure that calls
// on_done, so the closure runs on the bridge's thread (queued).
class RunnerBridge : public QObject {
    Q_OBJECT
  public:
    struct Channel {
        std::mutex mutex;
        RunnerBridge* bridge = nullptr;
    };

    explicit RunnerBridge(QObject* parent);
    ~RunnerBridge() override;
    const std::shared_ptr<Channel>& channel() const { return channel_; }

  signals:
    void delivered(kestrona::detail::Delivery delivery);

  private:
    std::shared_ptr<Channel> channel_;
};

// Starts a detached thread running `body`, which must not throw.
void start_detached(std::function<void()> body);
// Emits the bridge's signal if the bridge still exists.
void post_delivery(const std::shared_ptr<RunnerBridge::Channel>& channel, Delivery delivery);

} // namespace detail

template <class Work, class OnDone> void run_in_thread(QObject* parent, Work work, OnDone on_done) {
    using Value = work_value_t<Work>;
    auto* bridge = new detail::RunnerBridge(parent);
    QObject::connect(bridge, &detail::RunnerBridge::delivered, bridge, [bridge](const detail::Delivery& d) {
        d();
        bridge->deleteLater(); // delivered once; the bridge is not needed any more
    });
    auto done = std::make_shared<OnDone>(std::move(on_done));
    detail::start_detached([channel = bridge->channel(), work = std::move(work), done]() mutable {
        std::shared_ptr<TaskResult<Value>> result;
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Work>>) {
                work();
                result = std::make_shared<TaskResult<Value>>(TaskResult<Value>::of_value(NoValue{}));
            } else {
                result = std::make_shared<TaskResult<Value>>(TaskResult<Value>::of_value(work()));
            }
        } catch (...) {
            result =
                std::make_shared<TaskResult<Value>>(TaskResult<Value>::of_error(std::current_exception()));
        }
        detail::post_delivery(channel, [done, result] { (*done)(std::move(*result)); });
    });
}

} // namespace kestrona
