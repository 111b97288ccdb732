// FloatEditor: the confirm bar that floats over the page beside a box being
// recognised. It shows the box's zone, an editable output text and the buttons
// ✕ (cancel), ✓✓ (one row per cluster, only when switched on) and ✓ (one row).
// The canvas places it (bind_float_editor / show_float_editor); the controller
// fills it and reacts to its signals. The user can drag it by the zone label;
// clicks on the bar outside its buttons leave the keyboard in the output field.
// Sizes are widget pixels. GUI thread only; nothing here throws.
#pragma once

#include <QFrame>
#include <QPoint>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrona {

class FloatEditor : public QFrame {
    Q_OBJECT

  public:
    static constexpr double SCALE = 1.5;
    static constexpr int MIN_WIDTH = 260; // 520 / 3 * 1.5
    static constexpr int MAX_WIDTH = 780; // 520 * 1.5
    static constexpr int ROW_HEIGHT = 30;
    static constexpr int BUTTON_WIDTH = 34;
    static constexpr int MULTI_BUTTON_WIDTH = 40;
    static constexpr int TEXT_FONT_PX = 17;
    static constexpr int BUTTON_FONT_PX = 15;
    static constexpr int MARGIN = 4;
    static constexpr int SPACING = 2;
    static constexpr int PARENT_MARGIN = 12; // the bar stays this much narrower than its parent

    explicit FloatEditor(QWidget* parent = nullptr);

    // Zone label and output text; the width follows.
    void set_content(const QString& zone, const QString& default_text);
    // The output text without surrounding white space.
    QString current_text() const;
    void set_multi_confirm_visible(bool visible);
    // The small "图像识别" tag: the text was read from the box's image (no text layer).
    void set_image_reading_tag(bool shown);
    bool image_reading_tag_shown() const { return image_tag_shown_; }
    bool is_multi_confirm_visible() const { return multi_visible_; }
    bool is_manually_positioned() const { return moved_by_hand_; }
    void reset_manual_position();
    // The output field; the controller focuses it and selects its text.
    QLineEdit* edit_text() const { return edit_out_; }

    QLabel* zone_label() const { return lbl_zone_; }
    QPushButton* ok_button() const { return btn_ok_; }
    QPushButton* multi_button() const { return btn_ok_multi_; }
    QPushButton* cancel_button() const { return btn_cancel_; }

    // Recomputes the width from the texts and the parent's width.
    void update_width();
    // The width the bar wants for its current texts (before it is applied).
    int preferred_width() const;

  signals:
    void confirmed(const QString& text);
    void confirmed_multi();
    void cancelled();
    void manually_moved();
    void size_changed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void build_ui();
    void apply_style();
    void do_confirm();
    void do_confirm_multi();
    void do_cancel();
    bool handle_key(QKeyEvent* event);
    bool handle_zone_mouse(QEvent* event);

    QLabel* lbl_zone_ = nullptr;
    QLabel* lbl_image_tag_ = nullptr;
    bool image_tag_shown_ = false;
    QLineEdit* edit_out_ = nullptr;
    QPushButton* btn_cancel_ = nullptr;
    QPushButton* btn_ok_multi_ = nullptr;
    QPushButton* btn_ok_ = nullptr;
    bool multi_visible_ = false;
    bool dragging_ = false;
    bool moved_by_hand_ = false;
    QPoint press_global_;
    QPoint press_pos_;
};

} // namespace kestrona
