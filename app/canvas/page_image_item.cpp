// PageImageItem: painting the part of the image that is exposed.
#include "app/canvas/page_image_item.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <utility>

namespace kestrona {

PageImageItem::PageImageItem(QImage image, bool smooth) : image_(std::move(image)), smooth_(smooth) {
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, true);
}

QRectF PageImageItem::boundingRect() const {
    return QRectF(0.0, 0.0, image_.width(), image_.height());
}

void PageImageItem::set_smooth(bool smooth) {
    smooth_ = smooth;
    update();
}

void PageImageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth_);
    // Bands meet at fractions of a screen pixel: antialiased edges would let the grey
    // background show through each seam as a faint line.
    painter->setRenderHint(QPainter::Antialiasing, false);
    // Only the exposed pixels (plus one for the filter's edge) are drawn.
    const QRect exposed = option->exposedRect.toAlignedRect().adjusted(-1, -1, 1, 1) & image_.rect();
    if (!exposed.isEmpty()) {
        painter->drawImage(exposed.topLeft(), image_, exposed);
    }
}

} // namespace kestrona
