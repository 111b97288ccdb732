// PageImageItem: a scene item that shows one rendered piece of the page (a preview of
// the whole page, or a band of the sharp image) straight from its QImage, which the
// render thread made in the screen's own 32-bit format: nothing is converted or copied
// on the GUI thread. The item's scale maps its image pixels onto page points.
#pragma once

#include <QGraphicsItem>
#include <QImage>

namespace kestrona {

class PageImageItem : public QGraphicsItem {
  public:
    PageImageItem(QImage image, bool smooth);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    const QImage& image() const { return image_; }
    void set_smooth(bool smooth);

  private:
    QImage image_;
    bool smooth_;
};

} // namespace kestrona
