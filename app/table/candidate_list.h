// CandidateList: the found dimensions of 识别本页 waiting for the user, shown under
// the result table in their own amber list titled "待确认", apart from the table's
// rows (which they never become part of until accepted). Each line shows the
// provisional number, the text (editable: double click or F2), the zone and the
// kind. Buttons and keys: 全部接受 (Ctrl+Enter), 接受选中 (Enter), 删除 (Delete),
// 重新框选 (a new box drawn on the page), + and - (the current line's box larger or
// smaller), 全部放弃.
//
// The list never changes the document: every request is a signal with the lines'
// indices (0-based, in list order), carried out by the owner, which then sets the
// lines again. GUI thread only; nothing here throws.
#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace kestrona {

struct CandidateLine {
    int number = 0; // provisional sequence number
    QString text;
    QString zone; // as the table shows it
    QString kind;
};

class CandidateList : public QWidget {
    Q_OBJECT
  public:
    static constexpr int COL_SEQ = 0;
    static constexpr int COL_TEXT = 1;
    static constexpr int COL_ZONE = 2;
    static constexpr int COL_KIND = 3;
    static constexpr double RESIZE_STEP = 1.15;

    explicit CandidateList(QWidget* parent = nullptr);

    // Replaces the lines; `current` (if in range) becomes the selected line.
    void set_lines(const std::vector<CandidateLine>& lines, int current = 0);
    int line_count() const { return static_cast<int>(lines_.size()); }
    std::vector<int> selected_lines() const;
    void select_lines(const std::vector<int>& lines);
    int current_line() const;
    void set_current_line(int line);
    // A line's text is being edited in its cell.
    bool editing() const;

    QTableWidget* grid() const { return grid_; }
    QLabel* title_label() const { return title_; }
    QPushButton* accept_all_button() const { return btn_accept_all_; }
    QPushButton* accept_selected_button() const { return btn_accept_selected_; }
    QPushButton* delete_button() const { return btn_delete_; }
    QPushButton* discard_button() const { return btn_discard_; }
    QPushButton* reframe_button() const { return btn_reframe_; }

  signals:
    void accept_all_requested();
    void accept_requested(const std::vector<int>& lines);
    void delete_requested(const std::vector<int>& lines);
    void discard_requested();
    // A line's text was edited to a non-empty, changed text (trimmed).
    void text_edited(int line, const QString& text);
    void current_line_changed(int line);
    // The current line's box is to be drawn anew on the page.
    void reframe_requested(int line);
    // The current line's box is to be scaled about its centre by `factor`.
    void resize_requested(int line, double factor);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void on_item_changed(QTableWidgetItem* item);

    std::vector<CandidateLine> lines_;
    bool updating_ = false;
    QLabel* title_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QPushButton* btn_accept_all_ = nullptr;
    QPushButton* btn_accept_selected_ = nullptr;
    QPushButton* btn_delete_ = nullptr;
    QPushButton* btn_discard_ = nullptr;
    QPushButton* btn_reframe_ = nullptr;
};

} // namespace kestrona
