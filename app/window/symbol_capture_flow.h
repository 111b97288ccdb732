// SymbolCaptureFlow: the main window's symbol capture mode. After the settings
// dialog closed with its capture result, `run` puts a cross cursor on the page view
// and the capture panel over it, routes finished boxes of the page view to the
// panel instead of the recognition, writes the confirmed sample (new symbol or added
// sample), rebuilds the library in the background and leaves a notice for the
// settings command to show. A nested event loop keeps the window fully usable while
// `run` waits for the capture to end.
//
// Owned by MainWindow (a child QObject). Boxes are page boxes (points, y down).
// GUI thread only. Nothing here throws; failures become the notice.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include "core/geometry/atom.h"

class QEventLoop;

namespace kestrona {

class MainWindow;
class SettingsDialog;
class SymbolCapturePanel;

struct CaptureNotice {
    bool success = false;
    QString text;
};

class SymbolCaptureFlow : public QObject {
    Q_OBJECT
  public:
    static constexpr int PANEL_GAP = 7;

    explicit SymbolCaptureFlow(MainWindow* window);
    ~SymbolCaptureFlow() override;

    // Runs the capture the dialog's library page asked for; returns when it ended.
    void run(SettingsDialog* dialog);
    bool is_active() const { return loop_ != nullptr; }
    bool build_running() const { return build_running_; }
    // The notice of the last capture (taking it clears it).
    std::optional<CaptureNotice> take_notice();
    const QString& success_title() const { return success_title_; }
    const std::optional<BBox>& work_box() const { return work_box_; }
    // The panel, created on first use and kept.
    SymbolCapturePanel* panel();

    void place_panel();
    void apply_box(const BBox& box);
    void restart();
    void cancel();
    void confirm();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void enter_capture_mode();
    void leave_capture_mode();
    void end_capture();
    void set_cross_cursor();
    void restore_cursor();
    QString entry_status_text() const;
    void on_build_done(const QString& message, bool raised, bool success, const QString& detail);

    MainWindow* window_;
    QEventLoop* loop_ = nullptr;
    bool left_ = true;
    std::optional<BBox> work_box_;
    std::optional<CaptureNotice> notice_;
    QString success_title_;
    SymbolCapturePanel* panel_ = nullptr;
    bool build_running_ = false;
};

} // namespace kestrona
