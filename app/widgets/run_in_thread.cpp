// run_in_thread: the bridge object, the detached worker thread and error texts.
#include "app/widgets/run_in_thread.h"

#include <QMetaType>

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
    std::thread(std::move(body)).detach(); // never keeps the process alive at exit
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
