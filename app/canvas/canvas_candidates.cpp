// PdfCanvas: the marks of found dimensions that wait for the user's review. Each is
// a dashed amber box with its provisional number at its top left corner, above the
// entry boxes and below the pending box; they take no mouse buttons, so drawing and
// picking work through them.
#include "app/canvas/pdf_canvas.h"

#include <QFont>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>

#include <algorithm>

namespace kestrona {
namespace {

constexpr double Z_CANDIDATE = 13.0;
const QColor CANDIDATE_COLOR(200, 120, 0);
const QColor CURRENT_CANDIDATE_COLOR(220, 60, 0);

} // namespace

void PdfCanvas::set_candidate_marks(const std::vector<CandidateMark>& marks) {
    clear_items(candidate_items_);
    if (!document_) {
        return;
    }
    for (const CandidateMark& mark : marks) {
        const QColor color = mark.current ? CURRENT_CANDIDATE_COLOR : CANDIDATE_COLOR;
        QPen pen(color, mark.current ? 1.6 : 1.0, Qt::DashLine);
        pen.setCosmetic(true);
        QColor fill = color;
        fill.setAlpha(mark.current ? 45 : 20);
        const QRectF rect(QPointF(mark.box.x0, mark.box.y0), QPointF(mark.box.x1, mark.box.y1));
        QGraphicsRectItem* box = scene()->addRect(rect, pen, fill);
        box->setZValue(Z_CANDIDATE);
        box->setAcceptedMouseButtons(Qt::NoButton);
        candidate_items_.push_back(box);

        auto* label = new QGraphicsSimpleTextItem(QString::number(mark.number));
        QFont font = label->font();
        font.setBold(true);
        font.setPixelSize(std::clamp(static_cast<int>(rect.height() * 0.6), 6, 14));
        label->setFont(font);
        label->setBrush(color);
        const QRectF extent = label->boundingRect();
        label->setPos(rect.left() - extent.width() - 1.0, rect.top() - extent.height() * 0.5);
        label->setZValue(Z_CANDIDATE);
        label->setAcceptedMouseButtons(Qt::NoButton);
        scene()->addItem(label);
        candidate_items_.push_back(label);
    }
}

} // namespace kestrona
