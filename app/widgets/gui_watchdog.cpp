// GuiWatchdog: the tick and what it keeps.
#include "app/widgets/gui_watchdog.h"

#include <algorithm>

namespace kestrona {

// Measures how late a repeating timer fires on the event loop and keeps the worst delay and the
// number of delays above the threshold.
GuiWatchdog::GuiWatchdog(QObject* parent, double stall_ms) : QObject(parent), stall_ms_(stall_ms) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(TICK_MS);
    connect(&timer_, &QTimer::timeout, this, &GuiWatchdog::tick);
}

void GuiWatchdog::start() {
    clock_.start();
    // -1 means "no earlier tick", so the time spent stopped is not measured as a stall.
    last_ns_ = -1;
    timer_.start();
}

void GuiWatchdog::stop() {
    timer_.stop();
}

void GuiWatchdog::reset() {
    last_ns_ = -1;
    longest_ms_ = 0.0;
    stalls_ = 0;
}

void GuiWatchdog::tick() {
    const qint64 now = clock_.nsecsElapsed();
    if (last_ns_ >= 0) {
        // Ticks 60 ms apart are 60 - 2 = 58 ms late, a stall at the default threshold of 50.
        const double late = static_cast<double>(now - last_ns_) / 1e6 - TICK_MS;
        longest_ms_ = std::max(longest_ms_, late);
        if (late > stall_ms_) {
            ++stalls_;
        }
    }
    last_ns_ = now;
}

} // namespace kestrona
