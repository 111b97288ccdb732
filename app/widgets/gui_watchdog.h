// GuiWatchdog: watches the GUI thread's event loop for stalls. A precise timer ticks
// every few milliseconds on the GUI thread; a tick that comes late by more than the
// threshold means the loop was blocked that long (a stall). The tools and the app
// tests run it beside the work they drive and report what it saw.
//
// GUI thread only; times are wall-clock milliseconds.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace kestrona {

class GuiWatchdog : public QObject {
  public:
    static constexpr int TICK_MS = 2;
    static constexpr double DEFAULT_STALL_MS = 50.0;

    explicit GuiWatchdog(QObject* parent = nullptr, double stall_ms = DEFAULT_STALL_MS);

    void start();
    void stop();
    // Forgets what was seen so far (the watch goes on).
    void reset();

    // The longest time between two ticks, minus the tick itself.
    double longest_stall_ms() const { return longest_ms_; }
    // Ticks that came later than the threshold.
    int stalls() const { return stalls_; }

  private:
    void tick();

    double stall_ms_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ns_ = -1;
    double longest_ms_ = 0.0;
    int stalls_ = 0;
};

} // namespace kestrona
