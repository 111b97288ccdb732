// PdfCanvas overlays: entry boxes (plain, highlighted, turned), the pending box,
// numbered bubbles (each kept clear of the bubbles drawn before it) and the margin
// grid cells, all scene items in page space.
#include "app/canvas/pdf_canvas.h"

#include <QFont>
#include <QGraphicsEllipseItem>
#include <QGraphicsItemGroup>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/geometry/oriented_box.h"

namespace kestrona {
namespace {

// Stacking of the page's items.
constexpr double Z_GRID = 5.0;
constexpr double Z_ENTRY = 10.0;
constexpr double Z_BUBBLE = 12.0;
constexpr double Z_PENDING = 15.0;

QPen page_pen(const QColor& color, double width) {
    QPen pen(color, width, Qt::SolidLine);
    pen.setCosmetic(false);
    return pen;
}

const QColor BOX_COLOR(0, 120, 215);
const QColor HIGHLIGHT_COLOR(220, 80, 0);
const QColor BUBBLE_COLOR(220, 38, 38);
const QColor GRID_ROW_FILL(80, 220, 80, 90);
const QColor GRID_COL_FILL(100, 180, 255, 90);

OrientedBox oriented_box_of(const DimEntry& entry) {
    const BBox bbox{entry.bbox[0], entry.bbox[1], entry.bbox[2], entry.bbox[3]};
    return oriented_box_from_entry_fields(bbox, entry.angle, entry.box_cx, entry.box_cy, entry.box_w,
                                          entry.box_h);
}

double bubble_pen_width(double diameter) {
    return std::max(1.0, 0.08 * diameter);
}

// The page square a bubble covers, its ring's stroke included.
QRectF bubble_footprint(const BubbleCircle& circle) {
    const double side = circle.diameter + bubble_pen_width(circle.diameter);
    return {circle.cx - side / 2.0, circle.cy - side / 2.0, side, side};
}

// The places a bubble may take around its box, best first: before the start of the
// text (where the bubble PDF puts it), after its end, then above and below its
// start. Same diameter and gap everywhere.
std::array<BubbleCircle, 4> bubble_candidates(const OrientedBox& box) {
    const BubbleCircle before = bubble_circle_for_box(box);
    const double d = before.diameter;
    const double gap = d * BUBBLE_GAP_RATIO;
    const Vec2 u = reading_unit(box.angle);
    const Vec2 across_unit{-u.y, u.x}; // towards the foot of the glyphs
    const auto at = [&](double along, double across) {
        return BubbleCircle{box.cx + u.x * along + across_unit.x * across,
                            box.cy + u.y * along + across_unit.y * across, d};
    };
    const double beside = box.w / 2.0 + d / 2.0 + gap;
    const double off_line = box.h / 2.0 + d / 2.0 + gap;
    const double start = -box.w / 2.0 + d / 2.0;
    return {before, at(beside, 0.0), at(start, -off_line), at(start, off_line)};
}

// The first candidate that overlaps none of the bubbles already placed; the first
// candidate when every one of them does.
BubbleCircle place_bubble(const OrientedBox& box, const std::vector<QRectF>& taken) {
    const std::array<BubbleCircle, 4> candidates = bubble_candidates(box);
    for (const BubbleCircle& candidate : candidates) {
        const QRectF area = bubble_footprint(candidate);
        const bool free = std::none_of(taken.begin(), taken.end(),
                                       [&](const QRectF& other) { return other.intersects(area); });
        if (free) {
            return candidate;
        }
    }
    return candidates.front();
}

QGraphicsItem* bubble_item(const OrientedBox& box, const BubbleCircle& circle, int number) {
    const double d = circle.diameter;
    auto* group = new QGraphicsItemGroup;
    auto* ring = new QGraphicsEllipseItem(-d / 2.0, -d / 2.0, d, d);
    ring->setPen(page_pen(BUBBLE_COLOR, bubble_pen_width(d)));
    ring->setBrush(Qt::NoBrush);
    const QString label = QString::number(number);
    auto* text = new QGraphicsSimpleTextItem(label);
    QFont font = text->font();
    font.setBold(true);
    font.setPixelSize(bubble_label_font_px(d, label.toStdString()));
    text->setFont(font);
    text->setBrush(BUBBLE_COLOR);
    text->setPos(-text->boundingRect().center());
    // Children keep their scene position when added, so the group is moved onto
    // the bubble's centre only once they are in it.
    group->addToGroup(ring);
    group->addToGroup(text);
    group->setPos(circle.cx, circle.cy);
    if (!box.is_axis_aligned()) {
        const Vec2 u = reading_unit(box.angle);
        group->setTransform(QTransform(u.x, u.y, -u.y, u.x, 0.0, 0.0));
    }
    group->setZValue(Z_BUBBLE);
    group->setAcceptedMouseButtons(Qt::NoButton);
    ring->setAcceptedMouseButtons(Qt::NoButton);
    text->setAcceptedMouseButtons(Qt::NoButton);
    return group;
}

} // namespace

QGraphicsItem* PdfCanvas::add_box_item(const DimEntry& entry, const QPen& pen, const QBrush& brush,
                                       double z) {
    const OrientedBox box = oriented_box_of(entry);
    QAbstractGraphicsShapeItem* item = nullptr;
    if (box.is_axis_aligned()) {
        const BBox r = box.aabb();
        item = scene()->addRect(QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1)));
    } else {
        QPolygonF polygon;
        for (const Vec2& corner : box.corners()) {
            polygon << QPointF(corner.x, corner.y);
        }
        item = scene()->addPolygon(polygon);
    }
    item->setPen(pen);
    item->setBrush(brush);
    item->setZValue(z);
    return item;
}

void PdfCanvas::clear_items(std::vector<QGraphicsItem*>& items) {
    for (QGraphicsItem* item : items) {
        scene()->removeItem(item);
        delete item;
    }
    items.clear();
}

void PdfCanvas::remove_pending_item() {
    if (pending_item_) {
        scene()->removeItem(pending_item_);
        delete pending_item_;
        pending_item_ = nullptr;
    }
}

void PdfCanvas::set_entry_overlays(const std::vector<std::pair<int, DimEntry>>& entries,
                                   const std::optional<std::set<int>>& highlights) {
    clear_items(entry_items_);
    if (!document_) {
        return;
    }
    for (const auto& [row, entry] : entries) {
        if (entry.page != page_index_) {
            continue;
        }
        const bool lit = highlights && highlights->count(row) > 0;
        QColor fill = lit ? HIGHLIGHT_COLOR : BOX_COLOR;
        fill.setAlpha(lit ? 50 : 40);
        QGraphicsItem* item =
            add_box_item(entry, page_pen(lit ? HIGHLIGHT_COLOR : BOX_COLOR, 2.0), fill, Z_ENTRY);
        item->setData(0, row);
        entry_items_.push_back(item);
    }
}

void PdfCanvas::set_pending_bbox(const std::optional<BBox>& box) {
    if (!box) {
        set_pending_entry(std::nullopt);
        return;
    }
    DimEntry entry;
    entry.bbox = {box->x0, box->y0, box->x1, box->y1};
    set_pending_entry(entry);
}

void PdfCanvas::set_pending_entry(const std::optional<DimEntry>& entry) {
    remove_pending_item();
    if (!entry) {
        return;
    }
    QColor fill = BOX_COLOR;
    fill.setAlpha(40);
    pending_item_ = add_box_item(*entry, page_pen(BOX_COLOR, 2.0), fill, Z_PENDING);
}

void PdfCanvas::set_bubble_labels(const std::vector<std::pair<DimEntry, int>>& labels) {
    clear_items(bubble_items_);
    if (!document_) {
        return;
    }
    // In the given order: of two crowded bubbles the later one moves aside (the row
    // of a new box is usually the last).
    std::vector<QRectF> taken;
    for (const auto& [entry, number] : labels) {
        if (entry.page != page_index_) {
            continue;
        }
        const OrientedBox box = oriented_box_of(entry);
        const BubbleCircle circle = place_bubble(box, taken);
        taken.push_back(bubble_footprint(circle));
        QGraphicsItem* item = bubble_item(box, circle, number);
        scene()->addItem(item);
        bubble_items_.push_back(item);
    }
}

void PdfCanvas::set_grid_overlay(const std::optional<PageGrid>& grid) {
    page_grid_ = grid;
    redraw_grid();
}

void PdfCanvas::redraw_grid() {
    clear_items(grid_items_);
    if (!page_grid_) {
        return;
    }
    const auto add_cells = [this](const InsertionOrderedMap<GridBox>& boxes, const QColor& fill) {
        for (const auto& [key, b] : boxes) {
            QGraphicsRectItem* cell =
                scene()->addRect(QRectF(QPointF(b[0], b[1]), QPointF(b[2], b[3])), Qt::NoPen, fill);
            cell->setZValue(Z_GRID);
            grid_items_.push_back(cell);
        }
    };
    add_cells(page_grid_->row_boxes, GRID_ROW_FILL);
    add_cells(page_grid_->col_boxes, GRID_COL_FILL);
}

} // namespace kestrona
