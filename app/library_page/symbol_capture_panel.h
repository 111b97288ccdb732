// SymbolCapturePanel: the floating panel over the page view while the user captures
// a symbol sample. It shows the waiting prompt, then the boxed selection's segment
// count and line preview, takes the name and output text of a new symbol (or shows
// the target of an appended sample), validates, and reports confirm / cancel /
// reselect. It can be dragged by its header and clamps itself into a rectangle.
//
// Boxes are page boxes (points, y down) of the page it was given; the document must
// outlive the selection (the main window clears the selection before closing it).
// GUI thread only. Nothing here throws; page reading failures count as no segments.
#pragma once

#include <QFrame>
#include <QImage>
#include <QPoint>

#include <functional>
#include <optional>
#include <string>

#include "core/pdf/document.h"
#include "core/geometry/atom.h"
#include "core/symbols/library_config.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrona {

class SymbolCapturePanel : public QFrame {
    Q_OBJECT
  public:
    static constexpr int ROW_HEIGHT = 32;
    static constexpr int BUTTON_MIN_WIDTH = 36;
    static constexpr int FIELD_MIN_WIDTH = 96; // the name and output fields, at the narrowest panel
    static constexpr int FONT_PX = 15;
    static constexpr int OUTER_MARGIN = 8;
    static constexpr int SPACING = 6;
    static constexpr int EDGE_GAP = 7;
    static constexpr double WIDTH_FACTOR = 1.1;
    static constexpr int PREVIEW_HEIGHT = 88;
    static constexpr int MIN_PANEL_HEIGHT = 300;
    static constexpr int MIN_PANEL_WIDTH = 180;
    static constexpr int INITIAL_PANEL_WIDTH = 280;
    static constexpr int PREVIEW_RENDER_PX = 240;
    static constexpr const char* EMPTY_PREVIEW_TEXT = "框选后显示符号矢量";
    static constexpr const char* WAITING_TEXT = "请在 PDF 上框选符号区域";

    explicit SymbolCapturePanel(QWidget* parent = nullptr);

    void begin_capture(const std::string& mode, const std::optional<SymbolConfigEntry>& target);
    void show_waiting();
    void load_selection(const pdf::Document* document, int page_index, const BBox& box,
                        const std::optional<std::string>& charset,
                        const QString& source_pdf_name = QString());
    // Forgets the page and the box (the document is about to go away).
    void clear_selection();

    bool is_append_mode() const;
    // Where the open document is asked for: a selection whose document is no longer
    // the open one counts as no selection.
    void set_document_source(std::function<const pdf::Document*()> source) {
        document_source_ = std::move(source);
    }
    bool has_selection() const;
    const std::optional<SymbolConfigEntry>& target() const { return target_; }
    QString symbol_name() const;
    QString output_char() const;
    std::optional<BBox> bbox() const { return box_; }
    int page_index() const { return page_index_; }
    // The first failing check's message, or none when the capture may be confirmed.
    std::optional<QString> validate() const;

    void set_panel_width(int width);
    int panel_width() const { return panel_width_; }
    void clamp_to_rect(const QPoint& top_left, const QPoint& bottom_right, int margin = EDGE_GAP);
    bool is_manually_positioned() const { return manually_positioned_; }
    void reset_manual_position() { manually_positioned_ = false; }

    QLabel* header_label() const { return lbl_handle_; }
    QLabel* meta_label() const { return lbl_meta_; }
    QLabel* preview_label() const { return lbl_preview_; }
    QLabel* append_label() const { return lbl_append_; }
    QLineEdit* name_edit() const { return edit_name_; }
    QLineEdit* output_edit() const { return edit_output_; }
    QPushButton* ok_button() const { return btn_ok_; }
    QPushButton* cancel_button() const { return btn_cancel_; }
    QPushButton* reselect_button() const { return btn_reselect_; }
    QWidget* header_row() const { return header_row_; }
    const QImage& preview_image() const { return preview_; }

    // ✓ (also Return / Enter while ✓ is enabled): validates, warns or confirms.
    void try_confirm();

  signals:
    void confirmed();
    void cancelled();
    void reselect_requested();
    void manually_moved();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void build_ui();
    void show_fields_for_mode();
    void update_append_hint();
    void update_preview_display();
    void recompute_size();
    void end_drag();
    void cancel();

    std::string mode_ = "new";
    std::optional<SymbolConfigEntry> target_;
    const pdf::Document* document_ = nullptr;
    std::function<const pdf::Document*()> document_source_;
    int page_index_ = 0;
    std::optional<BBox> box_;
    QImage preview_;
    int panel_width_ = INITIAL_PANEL_WIDTH;
    bool dragging_ = false;
    QPoint press_global_;
    QPoint press_pos_;
    bool manually_positioned_ = false;

    QWidget* header_row_ = nullptr;
    QLabel* lbl_handle_ = nullptr;
    QLabel* lbl_meta_ = nullptr;
    QLabel* lbl_preview_ = nullptr;
    QLineEdit* edit_name_ = nullptr;
    QLineEdit* edit_output_ = nullptr;
    QLabel* lbl_append_ = nullptr;
    QPushButton* btn_reselect_ = nullptr;
    QPushButton* btn_cancel_ = nullptr;
    QPushButton* btn_ok_ = nullptr;
};

} // namespace kestrona
