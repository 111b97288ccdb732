// Canvas overlays: which entries are drawn and how, right-button pick and marquee,
// the Delete key, the confirm bar blocking them, and its placement beside the box.
#include <QGraphicsPolygonItem>
#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QSignalSpy>
#include <QTest>

#include "app/confirm_bar/float_editor.h"
#include "app/canvas/pdf_canvas.h"
#include "core/geometry/oriented_box.h"
#include "canvas_test_support.h"

using namespace kestrona;

namespace {

// Sets only the page, text and upright box. A test that cares about rotation has to fill in the
// angle and the box_ fields itself.
DimEntry entry(int page, double x0, double y0, double x1, double y1) {
    DimEntry e;
    e.page = page;
    e.text = "10";
    e.bbox = {x0, y0, x1, y1};
    return e;
}

QList<QGraphicsItem*> entry_items(PdfCanvas& canvas) {
    QList<QGraphicsItem*> found;
    for (QGraphicsItem* item : canvas.scene()->items()) {
        // Data key 0 holds the entry's key, which the tests read back with toInt(). Scene items
        // without it are left out.
        if (item->data(0).isValid()) {
            found << item;
        }
    }
    return found;
}

} // namespace

class CanvasOverlaysTest : public QObject {
    Q_OBJECT

  private:
    // Deletes the folder with the PDF when destroyed. It is declared before `canvas_`, so it
    // outlives the canvas that has the file open.
    QTemporaryDir dir_;
    QString pdf_;
    std::unique_ptr<PdfCanvas> canvas_;

    // Turns a scene point into viewport pixels, which is why the mouse events below are sent to
    // viewport() and not to the canvas itself.
    QPoint at(double x, double y) { return canvas_->mapFromScene(QPointF(x, y)); }

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // The second page is needed to prove that overlays are filtered by page.
        pdf_ = test::write_pages_pdf(dir_.filePath("two.pdf"), 2, fixture::PageSetup::a4_portrait());
    }
    void init() {
        canvas_ = std::make_unique<PdfCanvas>();
        canvas_->resize(800, 600);
        canvas_->show();
        // The window has to be on screen before mouse events and mapped positions can be relied
        // on.
        QVERIFY(QTest::qWaitForWindowExposed(canvas_.get()));
        canvas_->open_document(pdf_);
        // Lets events queued by opening the document run before a test maps its first point.
        QCoreApplication::processEvents();
    }
    // Also destroys an editor created by the test, because the canvas is its parent.
    void cleanup() { canvas_.reset(); }

    // Catches: entries of other pages drawn; small angles drawn turned; turned
    // boxes drawn as their axis-aligned hull.
    void draws_entries_of_shown_page_only() {
        DimEntry flat = entry(0, 100, 100, 200, 130);
        flat.angle = 0.4;
        // The same box as the corners above: centre (150, 115), size 100 by 30. Only the small
        // angle could make it a polygon.
        flat.box_cx = 150, flat.box_cy = 115, flat.box_w = 100, flat.box_h = 30;
        DimEntry turned = entry(0, 300, 300, 400, 400);
        turned.angle = 30.0;
        turned.box_cx = 350, turned.box_cy = 350, turned.box_w = 80, turned.box_h = 20;
        // Key 2 lies on the second page and must not be drawn; the set asks for key 1 to be
        // highlighted.
        canvas_->set_entry_overlays({{0, flat}, {1, turned}, {2, entry(1, 10, 10, 50, 50)}},
                                    std::set<int>{1});
        const auto items = entry_items(*canvas_);
        QCOMPARE(items.size(), 2);
        for (QGraphicsItem* item : items) {
            if (item->data(0).toInt() == 0) {
                // The cast gives null for any other item type, so a polygon drawn for the flat
                // entry fails the next check.
                auto* rect = qgraphicsitem_cast<QGraphicsRectItem*>(item);
                QVERIFY(rect);
                // QRectF takes x, y, width and height, so corners (100, 100) and (200, 130) become
                // 100 by 30.
                QCOMPARE(rect->rect(), QRectF(100, 100, 100, 30));
                QCOMPARE(rect->pen().color(), QColor(0, 120, 215));
            } else {
                auto* polygon = qgraphicsitem_cast<QGraphicsPolygonItem*>(item);
                QVERIFY(polygon);
                QCOMPARE(polygon->polygon().size(), 4);
                QCOMPARE(polygon->pen().color(), QColor(220, 80, 0)); // highlighted
            }
        }
        canvas_->set_page(1); // showing a page forgets the overlays
        QVERIFY(entry_items(*canvas_).isEmpty());
    }

    // Catches: bubble rings drawn at the page origin instead of beside their box
    // (children added to a group after the group was moved keep their scene place).
    void bubbles_sit_where_the_geometry_puts_them() {
        DimEntry e = entry(0, 300, 200, 360, 220);
        e.angle = 0.0;
        e.box_cx = 330, e.box_cy = 210, e.box_w = 60, e.box_h = 20;
        canvas_->set_bubble_labels({{e, 4}});
        const BBox bbox{e.bbox[0], e.bbox[1], e.bbox[2], e.bbox[3]};
        // The expected place comes from the shared geometry function, so this test checks where
        // the ring is drawn, not the formula itself.
        const BubbleCircle circle = bubble_circle_for_box(
            oriented_box_from_entry_fields(bbox, e.angle, e.box_cx, e.box_cy, e.box_w, e.box_h));
        int rings = 0;
        for (QGraphicsItem* item : canvas_->scene()->items()) {
            if (auto* ring = qgraphicsitem_cast<QGraphicsEllipseItem*>(item)) {
                // Scene coordinates include the offset of a parent group, which the ring's own
                // rectangle would not show.
                const QPointF centre = ring->sceneBoundingRect().center();
                QVERIFY(std::abs(centre.x() - circle.cx) < 0.5);
                QVERIFY(std::abs(centre.y() - circle.cy) < 0.5);
                ++rings;
            }
        }
        // Without this count the test would pass when no ring is drawn at all.
        QCOMPARE(rings, 1);
    }

    // Catches: the bubble of a new box drawn over the bubble of the box just above
    // it (both would sit before the text, 18 points apart with 20-point rings); the
    // earlier bubble keeps its place, the later one takes a free place beside its box.
    void crowded_bubble_moves_clear_of_the_earlier_one() {
        const DimEntry upper = entry(0, 100, 100, 160, 120);
        const DimEntry lower = entry(0, 100, 118, 160, 138);
        const auto default_ring = [](const DimEntry& e) {
            const BubbleCircle c = bubble_circle_for_box(
                oriented_box_from_entry_fields(BBox{e.bbox[0], e.bbox[1], e.bbox[2], e.bbox[3]}));
            return QRectF(c.cx - c.diameter / 2.0, c.cy - c.diameter / 2.0, c.diameter, c.diameter);
        };
        QVERIFY(default_ring(upper).intersects(default_ring(lower))); // the crowded case
        canvas_->set_bubble_labels({{upper, 1}, {lower, 2}});
        QList<QRectF> rings;
        for (QGraphicsItem* item : canvas_->scene()->items(Qt::AscendingOrder)) {
            if (auto* ring = qgraphicsitem_cast<QGraphicsEllipseItem*>(item)) {
                rings << ring->sceneBoundingRect();
            }
        }
        QCOMPARE(rings.size(), 2);
        QVERIFY2(!rings[0].intersects(rings[1]), "two bubbles overlap");
        const QRectF upper_ring = rings[0].center().y() < rings[1].center().y() ? rings[0] : rings[1];
        const QRectF lower_ring = upper_ring == rings[0] ? rings[1] : rings[0];
        QVERIFY(std::abs(upper_ring.center().x() - default_ring(upper).center().x()) < 0.5);
        QVERIFY(std::abs(upper_ring.center().y() - default_ring(upper).center().y()) < 0.5);
        // The moved bubble stays beside its own box without covering it.
        const QRectF lower_box(QPointF(100, 118), QPointF(160, 138));
        QVERIFY(!lower_ring.intersects(lower_box));
        QVERIFY(lower_ring.adjusted(-5, -5, 5, 5).intersects(lower_box));
    }

    // Catches: the earlier row picked in an overlap, Ctrl not reported.
    void right_click_picks_topmost_entry() {
        // The boxes overlap from 150 to 200 on both axes. Keys 3 and 7 differ from the list
        // positions 0 and 1, so reporting a position instead of a key fails.
        canvas_->set_entry_overlays({{3, entry(0, 100, 100, 200, 200)}, {7, entry(0, 150, 150, 250, 250)}});
        QSignalSpy pick(canvas_.get(), &PdfCanvas::overlay_pick_requested);
        QTest::mouseClick(canvas_->viewport(), Qt::RightButton, {}, at(175, 175));
        // (120, 120) lies only in the box of key 3.
        QTest::mouseClick(canvas_->viewport(), Qt::RightButton, Qt::ControlModifier, at(120, 120));
        QCOMPARE(pick.count(), 2);
        QCOMPARE(pick.at(0).at(0).toInt(), 7);
        QCOMPARE(pick.at(0).at(1).toBool(), false);
        QCOMPARE(pick.at(1).at(0).toInt(), 3);
        QCOMPARE(pick.at(1).at(1).toBool(), true);
    }

    // Catches: cut boxes caught, tiny marquees catching, Ctrl-click clearing.
    void marquee_catches_whole_boxes() {
        canvas_->set_entry_overlays({{0, entry(0, 100, 100, 150, 130)}, {4, entry(0, 200, 100, 260, 130)}});
        QSignalSpy marquee(canvas_.get(), &PdfCanvas::overlay_marquee_requested);
        QWidget* vp = canvas_->viewport();
        // The drag from (90, 90) to (230, 140) encloses the first box but cuts the second, which
        // spans x 200 to 260, so only key 0 is expected.
        QTest::mousePress(vp, Qt::RightButton, {}, at(90, 90));
        QTest::mouseMove(vp, at(180, 120));
        QTest::mouseMove(vp, at(230, 140));
        QTest::mouseRelease(vp, Qt::RightButton, {}, at(230, 140));
        QCOMPARE(marquee.count(), 1);
        QCOMPARE(marquee.at(0).at(0).value<QList<int>>(), QList<int>{0});
        QTest::mousePress(vp, Qt::RightButton, {}, at(90, 90));
        // No move event is sent here: the release position alone has to set the final rectangle.
        QTest::mouseRelease(vp, Qt::RightButton, {}, at(270, 140)); // both
        QCOMPARE(marquee.at(1).at(0).value<QList<int>>(), (QList<int>{0, 4}));
        QTest::mousePress(vp, Qt::RightButton, {}, at(90, 90));
        QTest::mouseRelease(vp, Qt::RightButton, {}, at(96, 200)); // 6 points wide
        QCOMPARE(marquee.count(), 3);
        // A marquee that is too narrow still emits the signal, with an empty list.
        QVERIFY(marquee.at(2).at(0).value<QList<int>>().isEmpty());
        QTest::mouseClick(vp, Qt::RightButton, Qt::ControlModifier, at(400, 400));
        // The count stays at 3 because a Ctrl-click on empty space must emit nothing.
        QCOMPARE(marquee.count(), 3);
    }

    // Catches: picks and Delete while the confirm bar is shown; page click lost.
    void confirm_bar_blocks_right_button_and_delete() {
        auto* editor = new FloatEditor(canvas_.get());
        canvas_->bind_float_editor(editor);
        canvas_->set_entry_overlays({{2, entry(0, 100, 100, 200, 200)}});
        QSignalSpy pick(canvas_.get(), &PdfCanvas::overlay_pick_requested);
        QSignalSpy marquee(canvas_.get(), &PdfCanvas::overlay_marquee_requested);
        QSignalSpy del(canvas_.get(), &PdfCanvas::overlay_delete_requested);
        QSignalSpy page_click(canvas_.get(), &PdfCanvas::pending_page_click);
        canvas_->setFocus();
        QTest::keyClick(canvas_.get(), Qt::Key_Delete);
        // Shows that Delete works without the bar, so the unchanged count at the end can be put
        // down to the bar.
        QCOMPARE(del.count(), 1);
        canvas_->show_float_editor(BBox{100, 100, 200, 200});
        QVERIFY(editor->isVisible());
        // The first click hits the entry and the second hits empty space, so both the pick and the
        // marquee signal are tried.
        QTest::mouseClick(canvas_->viewport(), Qt::RightButton, {}, at(150, 150));
        QTest::mouseClick(canvas_->viewport(), Qt::RightButton, {}, at(400, 400));
        canvas_->setFocus();
        QTest::keyClick(canvas_.get(), Qt::Key_Backspace);
        QTest::mouseClick(canvas_->viewport(), Qt::LeftButton, {}, at(400, 400));
        QCOMPARE(pick.count(), 0);
        QCOMPARE(marquee.count(), 0);
        QCOMPARE(del.count(), 1);
        // The left click on the page must still be reported while the bar is shown.
        QCOMPARE(page_click.count(), 1);
        canvas_->hide_float_editor();
        QVERIFY(!editor->isVisible());
    }

    // Catches: the bar placed over the box, on the wrong side, or moved after the
    // user pinned it.
    void confirm_bar_sits_beside_box() {
        auto* editor = new FloatEditor(canvas_.get());
        canvas_->bind_float_editor(editor);
        canvas_->show_float_editor(BBox{100, 100, 150, 120});
        // Middle of the box's right edge: y 110 is halfway between 100 and 120.
        const QPoint right_mid = at(150, 110);
        // The box edge is truncated to a whole pixel; mapFromScene rounds.
        QVERIFY(std::abs(editor->x() - (right_mid.x() + PdfCanvas::EDITOR_GAP_PX)) <= 1);
        QVERIFY(std::abs(editor->geometry().center().y() - right_mid.y()) <= 2);
        canvas_->show_float_editor(BBox{500, 100, 560, 120}); // near the right edge
        // With too little room on the right, the whole bar has to end before the box's left edge
        // at x 500.
        QVERIFY(editor->geometry().right() < at(500, 110).x());
        // Emitting the signal directly takes the place of a real drag by the user.
        emit editor->manually_moved();
        const QPoint pinned = editor->pos();
        // Zooming changes where the box appears on screen, so an unpinned bar would have a reason
        // to move.
        canvas_->zoom_by_factor(1.5);
        QCOMPARE(editor->pos(), pinned);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc include must follow the class
// because its Q_OBJECT is in a .cpp file.
QTEST_MAIN(CanvasOverlaysTest)
#include "canvas_overlays_test.moc"
