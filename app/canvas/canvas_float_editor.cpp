// PdfCanvas: the confirm bar beside the pending box. Binding, showing, hiding and
// placing it left or right of the box in viewport pixels.
#include "app/canvas/pdf_canvas.h"

#include <QPushButton>

#include "app/confirm_bar/float_editor.h"

namespace kestrona {

// A null editor only unbinds: showing and placing then do nothing, and hiding just resets the
// state.
void PdfCanvas::bind_float_editor(FloatEditor* editor) {
    editor_ = editor;
    if (!editor) {
        return;
    }
    editor->setParent(this);
    editor->setAttribute(Qt::WA_NativeWindow, false);
    editor->hide();
    // Once the user has moved the bar, place_float_editor returns early, so scrolling or a size
    // change leaves it there until the next show or hide.
    connect(editor, &FloatEditor::manually_moved, this, [this] { moved_by_hand_ = true; });
    connect(editor, &FloatEditor::size_changed, this, &PdfCanvas::place_float_editor);
}

void PdfCanvas::show_float_editor(const BBox& box) {
    if (!editor_) {
        return;
    }
    editor_box_ = box;
    editor_active_ = true;
    moved_by_hand_ = false;
    editor_->reset_manual_position();
    editor_->adjustSize();
    // Shown before it is placed, because place_float_editor skips a hidden bar.
    editor_->show();
    place_float_editor();
    editor_->raise();
    editor_->cancel_button()->raise();
    editor_->multi_button()->raise();
    editor_->ok_button()->raise();
}

void PdfCanvas::hide_float_editor() {
    editor_box_.reset();
    editor_active_ = false;
    moved_by_hand_ = false;
    if (editor_) {
        editor_->hide();
    }
}

void PdfCanvas::place_float_editor() {
    if (!editor_ || editor_->isHidden() || moved_by_hand_ || !editor_box_) {
        return;
    }
    editor_->adjustSize();
    const int ew = editor_->width();
    const int eh = editor_->height();
    const int vw = viewport()->width();
    const BBox& b = *editor_box_;
    const double mid_y = (b.y0 + b.y1) / 2.0;
    // The box is in page space; mapping its edges to viewport pixels keeps the gap and the bar's
    // size independent of the zoom.
    const QPointF left_mid = viewportTransform().map(QPointF(b.x0, mid_y));
    const QPointF right_mid = viewportTransform().map(QPointF(b.x1, mid_y));
    const int y = static_cast<int>(right_mid.y() - eh / 2.0);
    const int left_x = static_cast<int>(left_mid.x()) - ew - EDITOR_GAP_PX;
    const int right_x = static_cast<int>(right_mid.x()) + EDITOR_GAP_PX;
    int x = 0;
    // The preferred side is taken if the bar fits there. In a viewport 800 wide, a bar of 200
    // beside a box spanning 700 to 750 would end past 950 on the right, so it goes left. When
    // neither side fits, both settings end at left_x.
    if (settings_->editor_float_side == "left") {
        x = left_x >= 0 ? left_x : (right_x + ew <= vw ? right_x : left_x);
    } else {
        x = right_x + ew <= vw ? right_x : left_x;
    }
    // The bar is a child of the view, not of the viewport, so the viewport's offset is added.
    editor_->move(QPoint(x, y) + viewport()->pos());
    editor_->raise();
}

} // namespace kestrona
