// PdfCanvas: the page view. A QGraphicsView with its own scene showing one page of
// the open PDF, which the canvas owns. It renders the page at a sharpness that
// follows the zoom and the clarity preset, zooms with Ctrl+wheel around the cursor,
// scrolls with the wheel (Shift: sideways), pans with the middle button and reports
// left-drag boxes. A fit mode (whole page, or page width) keeps the page fitted while
// the viewport or the page size changes, until a zoom by hand ends it. The overlays
// drawn over the page, the right-button pick and marquee, the Delete key and the
// placement of the confirm bar are in canvas_overlays.h's half of this class
// (canvas_overlays*.cpp).
//
// Coordinates: page space = scene space = PDF points of the page as displayed (the
// page's /Rotate applied by MuPDF), origin top-left, y down; the scene rectangle is
// (0, 0, page width, page height). Every box the canvas takes or gives is a BBox in
// this space, x0 <= x1, y0 <= y1, not clipped to the page. Viewport space: device-
// independent viewport pixels; view transform = uniform scale s + scroll offsets.
//
// Rendering: the page is drawn on the canvas's render thread (page_renderer.h) from
// the page's shared record: first a small preview of the whole page, then the sharp
// image in bands, those in view first; the bands of the former scale stay until the
// new ones cover them. A page that cannot be drawn stays blank.
//
// GUI thread only (but for the render thread). open_document throws pdf::PdfError
// when the file cannot be opened or its first page cannot be loaded (the previous
// document then stays shown); no other operation throws.
#pragma once

#include <QGraphicsView>
#include <QTimer>

#include <QPointer>

#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/settings/app_settings.h"
#include "core/geometry/atom.h"
#include "app/canvas/page_image_item.h"
#include "app/canvas/page_renderer.h"
#include "app/confirm_bar/float_editor.h"
#include "core/pdf/document.h"
#include "core/store/dim_entry.h"
#include "core/store/page_grid.h"

class QGraphicsRectItem;
class QGraphicsItem;

namespace kestrona {

// One found dimension shown on the page before the user has accepted it.
struct CandidateMark {
    BBox box;
    int number = 0;       // its provisional sequence number
    bool current = false; // the one the candidate list has selected
};

class PdfCanvas : public QGraphicsView {
    Q_OBJECT
  public:
    static constexpr double HANDLE = 8.0;
    static constexpr double ZOOM_STEP = 1.15;
    static constexpr double MIN_SCALE = 0.05;
    static constexpr double MAX_SCALE = 32.0;
    static constexpr int RERENDER_DEBOUNCE_MS = 120;
    static constexpr int EDITOR_GAP_PX = 8;
    static constexpr double RERENDER_THRESHOLD = 0.12;
    static constexpr double RENDER_SCALE_QUANTUM = 0.25;

    // How the view follows the viewport: None keeps the scale the user zoomed to;
    // Page shows the whole page centred; Width makes the page as wide as the viewport
    // (scrolling vertically).
    enum class FitMode { None, Page, Width };
    Q_ENUM(FitMode)

    explicit PdfCanvas(QWidget* parent = nullptr);
    ~PdfCanvas() override;

    // Document and pages.
    void open_document(const QString& path);
    // Shows a document opened by the owner, which keeps it (the canvas borrows it to
    // render). Throws pdf::PdfError when its first page cannot be rendered; the
    // previous document then stays shown.
    void show_document(std::shared_ptr<pdf::Document> document);
    void close_document();
    const pdf::Document* document() const { return document_.get(); }
    int page_index() const { return page_index_; }
    int page_count() const;
    double page_width() const { return page_width_; }
    double page_height() const { return page_height_; }
    void set_page(int index);
    void next_page();
    void prev_page();

    // Settings: kept by reference (the owner's object must outlive the canvas or be
    // replaced by another apply_settings call).
    void apply_settings(const AppSettings& settings);
    const AppSettings& settings() const { return *settings_; }

    // View.
    void center_on_bbox(const BBox& box);
    // The fit commands: fit now and keep fitting on every later resize and page
    // change. Opening a document starts in Page mode; turning the page outside a fit
    // mode returns to Page mode.
    void fit_page_to_viewport();
    void fit_width_to_viewport();
    FitMode fit_mode() const { return fit_mode_; }
    // A zoom by hand (Ctrl+wheel goes through here): ends the fit mode.
    void zoom_by_factor(double factor);
    double view_scale() const;
    double render_scale() const { return render_scale_; }
    // The scale the next re-render aims at (zoom, device pixel ratio, preset limits).
    double target_render_scale() const;
    bool rerender_pending() const { return rerender_timer_.isActive(); }
    // No image of the shown page is being drawn or on its way.
    bool render_idle() const;
    // The sharp image shown now, put together at the render scale (tests, shots);
    // null while no band of it has arrived.
    QImage rendered_image() const;
    // The items that show the page now (preview and bands).
    std::vector<PageImageItem*> page_image_items() const;

    // Overlays (canvas_overlays.cpp). Entries of other pages are never drawn; all
    // items are lost when a page is shown and must be set again by the owner.
    void set_entry_overlays(const std::vector<std::pair<int, DimEntry>>& entries,
                            const std::optional<std::set<int>>& highlights = std::nullopt);
    void set_pending_bbox(const std::optional<BBox>& box);
    void set_pending_entry(const std::optional<DimEntry>& entry);
    void set_bubble_labels(const std::vector<std::pair<DimEntry, int>>& labels);
    void set_grid_overlay(const std::optional<PageGrid>& grid);
    const std::optional<PageGrid>& page_grid() const { return page_grid_; }
    // Found dimensions waiting for the user (canvas_candidates.cpp): dashed boxes
    // with their provisional numbers, the current one drawn stronger.
    void set_candidate_marks(const std::vector<CandidateMark>& marks);
    int candidate_mark_count() const { return static_cast<int>(candidate_items_.size() / 2); } // box + number

    // Confirm bar (canvas_float_editor.cpp).
    void bind_float_editor(FloatEditor* editor);
    void show_float_editor(const BBox& box);
    void hide_float_editor();
    bool float_editor_active() const { return editor_active_; }
    FloatEditor* float_editor() const { return editor_; }

  signals:
    // A left-drag box; the keyboard modifiers held when the button was released.
    void selection_finished(kestrona::BBox box, Qt::KeyboardModifiers modifiers);
    void pending_page_click();
    void page_changed(int index);
    void fit_mode_changed(kestrona::PdfCanvas::FitMode mode);
    // The first image of a shown page is on screen (the preview, or a band), and
    // the sharp image of the page is complete.
    void page_image_shown(int index);
    void page_image_complete(int index);
    // The shown page cannot be drawn (`detail`: MuPDF's text, for the log).
    void page_render_failed(int index, const QString& detail);
    void overlay_selection_clear_requested();
    void overlay_pick_requested(int row, bool additive);
    void overlay_marquee_requested(QList<int> rows, bool additive);
    void overlay_delete_requested();

  protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Rendering and pages (pdf_canvas.cpp).
    void show_page();
    void forget_scene_items();
    void request_page_images();
    void render_page_image(double requested_scale, std::optional<double> preview_scale);
    void on_rendered(const RenderJob& job, const QImage& image, const QString& error);
    void drop_covered_old_bands();
    double hairline_px(double render_scale) const;
    void schedule_rerender();
    void on_rerender_timer();
    void run_pending_fit();

    // View helpers (pdf_canvas_view.cpp).
    void set_fit_mode(FitMode mode);
    // Fits by the current mode, changing only the view transform and the scroll (the
    // pixmap follows through the debounced re-render). `to_top`: Width mode shows
    // the page's top instead of keeping the page point at the viewport's centre.
    void apply_fit(bool to_top);
    void apply_fit_page();
    void apply_fit_width(bool to_top);
    void set_view_scale(double s);
    int vertical_bar_extent() const;
    void clamp_scroll();
    void scroll_by_wheel(QWheelEvent* event);
    QPointF page_point_at(const QPointF& viewport_pos) const;
    QPointF mouse_anchor() const;

    // Mouse modes (pdf_canvas_mouse.cpp).
    void begin_pan(QMouseEvent* event);
    void continue_pan(QMouseEvent* event);
    void end_pan();
    void begin_box(QMouseEvent* event);
    void continue_box(QMouseEvent* event);
    void finish_box(QMouseEvent* event);

    // Right button (canvas_overlay_mouse.cpp).
    void begin_right(QMouseEvent* event);
    void continue_marquee(QMouseEvent* event);
    void finish_marquee(QMouseEvent* event);
    std::optional<int> entry_row_at(const QPointF& page_point) const;

    // Overlay items (canvas_overlays.cpp).
    QGraphicsItem* add_box_item(const DimEntry& entry, const QPen& pen, const QBrush& brush, double z);
    void clear_items(std::vector<QGraphicsItem*>& items);
    void remove_pending_item();
    void redraw_grid();

    // Confirm bar placement (canvas_float_editor.cpp).
    void place_float_editor();

    std::shared_ptr<pdf::Document> document_;
    int page_index_ = 0;
    double page_width_ = 0.0;
    double page_height_ = 0.0;
    double render_scale_ = 2.0;
    double render_min_line_px_ = 0.0; // the stroke floor the shown image was drawn with
    RenderLimits limits_{2.0, 12.0, 24.0};
    AppSettings default_settings_;
    const AppSettings* settings_ = &default_settings_;
    std::unique_ptr<PageRenderer> renderer_;
    std::uint64_t render_serial_ = 0; // the render request whose images are wanted
    PageImageItem* preview_item_ = nullptr;
    std::vector<PageImageItem*> band_items_;     // of the render scale
    std::vector<PageImageItem*> old_band_items_; // of the scale before, until covered
    int bands_waiting_ = 0;
    bool first_image_shown_ = false;
    bool render_failure_told_ = false;

    QGraphicsRectItem* rubber_band_ = nullptr;
    QPointF drag_start_;
    bool selecting_ = false;
    bool hand_pan_ = false;
    QPoint pan_last_;
    bool editor_active_ = false; // the confirm bar is shown
    bool active_at_press_ = false;
    FitMode fit_mode_ = FitMode::None;
    std::optional<QPointF> last_mouse_pos_;
    QTimer rerender_timer_;

    std::vector<QGraphicsItem*> entry_items_;
    QGraphicsItem* pending_item_ = nullptr;
    std::vector<QGraphicsItem*> bubble_items_;
    std::vector<QGraphicsItem*> grid_items_;
    std::vector<QGraphicsItem*> candidate_items_;
    std::optional<PageGrid> page_grid_;
    QGraphicsRectItem* marquee_ = nullptr;
    QPointF right_start_;
    bool right_selecting_ = false;
    bool additive_ = false;

    QPointer<FloatEditor> editor_;
    std::optional<BBox> editor_box_;
    bool moved_by_hand_ = false;
};

} // namespace kestrona

Q_DECLARE_METATYPE(kestrona::BBox)
