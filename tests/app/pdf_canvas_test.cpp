// PdfCanvas: opening and showing pages (rotation included), page-space boxes from
// real mouse drags, zoom around the cursor, the scroll clamp, the middle-button
// pan, render scales of the clarity presets, and failed opens keeping the page.
#include <QGraphicsScene>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

#include "app/canvas/pdf_canvas.h"
#include "canvas_test_support.h"

using namespace kestrona;

namespace {

// The sharp image of the shown page once the render thread has drawn all of it.
QImage page_image(PdfCanvas& canvas) {
    if (!QTest::qWaitFor([&] { return !canvas.rerender_pending() && canvas.render_idle(); }, 20000)) {
        return QImage();
    }
    return canvas.rendered_image();
}

// Where the page's images lie in the scene.
QRectF page_image_bounds(const PdfCanvas& canvas) {
    QRectF bounds;
    for (const PageImageItem* item : canvas.page_image_items()) {
        bounds |= item->sceneBoundingRect();
    }
    return bounds;
}

// Delivers the event synchronously to the viewport. The pixel delta is left empty, so only the
// angle delta can drive the canvas; 120 is one notch of an ordinary wheel, and a negative y means
// the wheel is turned back.
void send_wheel(PdfCanvas& canvas, QPoint pos, QPoint angle_delta, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* viewport = canvas.viewport();
    QWheelEvent event(QPointF(pos), QPointF(viewport->mapToGlobal(pos)), QPoint(), angle_delta, Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

// The stop halfway gives the canvas an intermediate move, as a real drag would, before the final
// position.
void drag(PdfCanvas& canvas, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* viewport = canvas.viewport();
    QTest::mousePress(viewport, button, {}, from);
    QTest::mouseMove(viewport, (from + to) / 2);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, button, {}, to);
}

// Scene coordinates are page points, so the view's own mapping suffices. The result is rounded to
// whole pixels, which is why tests comparing page positions allow one pixel of tolerance.
QPoint viewport_point(PdfCanvas& canvas, QPointF page_point) {
    return canvas.mapFromScene(page_point);
}

} // namespace

class PdfCanvasTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    QString portrait_; // 3 A4 portrait pages
    QString rotated_;  // 1 landscape page made with /Rotate 90
    QString a0_;       // 1 A0 landscape page
    QString tiny_;     // 1 page of 100 x 100 points: cheap renders at high scales

    // A shown canvas of 800 x 600 with `path` open and fitted.
    std::unique_ptr<PdfCanvas> open_canvas(const QString& path) {
        auto canvas = std::make_unique<PdfCanvas>();
        canvas->resize(800, 600);
        canvas->show();
        // The caller gets null when the window never appears, so each test checks the pointer
        // before using it.
        if (!QTest::qWaitForWindowExposed(canvas.get())) {
            return nullptr;
        }
        canvas->open_document(path);
        // Without this the scale would still be the one from before the fit, and the numbers that
        // tests derive from the fitted scale would be wrong.
        QCoreApplication::processEvents(); // the queued fit
        return canvas;
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        portrait_ =
            test::write_pages_pdf(dir_.filePath("portrait.pdf"), 3, fixture::PageSetup::a4_portrait());
        // The size is given as displayed: the test below expects 841.89 by 595.276 on screen even
        // though the page carries a rotation of 90.
        rotated_ = test::write_pages_pdf(dir_.filePath("rotated.pdf"), 1, {841.89, 595.276, 90, {}});
        a0_ = test::write_pages_pdf(dir_.filePath("a0.pdf"), 1, fixture::PageSetup::a0_landscape());
        // Fitted to 800 by 600 this page gets the smaller of 800 / 200 and 600 / 100, so its view
        // scale starts at exactly 4.0.
        tiny_ = test::write_pages_pdf(dir_.filePath("tiny.pdf"), 1, {200.0, 100.0, 0, {}});
    }

    // Catches: the page shown unrotated, or the image not covering the page
    // rectangle, or page_changed emitted on open.
    void open_shows_page_as_displayed_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::newRow("portrait") << "portrait" << 595.276 << 841.89;
        QTest::newRow("rotate 90") << "rotated" << 841.89 << 595.276;
    }
    void open_shows_page_as_displayed() {
        QFETCH(QString, which);
        QFETCH(double, width);
        QFETCH(double, height);
        auto canvas = open_canvas(which == "portrait" ? portrait_ : rotated_);
        QVERIFY(canvas);
        QSignalSpy changed(canvas.get(), &PdfCanvas::page_changed);
        QCOMPARE(canvas->page_index(), 0);
        QVERIFY(std::abs(canvas->page_width() - width) < 0.01);
        QVERIFY(std::abs(canvas->page_height() - height) < 0.01);
        QCOMPARE(canvas->scene()->sceneRect(), QRectF(0, 0, canvas->page_width(), canvas->page_height()));
        const QImage image = page_image(*canvas);
        QVERIFY(!image.isNull());
        const double r = canvas->render_scale();
        QCOMPARE(r, 3.0); // "ultra": first render at the minimum scale
        QVERIFY(std::abs(image.width() - width * r) <= 1.0);
        QVERIFY(std::abs(image.height() - height * r) <= 1.0);
        QVERIFY(std::abs(page_image_bounds(*canvas).width() - width) < 0.5);
        QVERIFY(std::abs(page_image_bounds(*canvas).height() - height) < 0.5);
        const auto mark = test::MARK;
        QCOMPARE(QColor(image.pixel(int((mark.x0 + 10) * r), int((mark.y0 + 10) * r))), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(int((mark.x1 + 30) * r), int((mark.y1 + 30) * r))), QColor(Qt::white));
        // The queued fit: whole page in the viewport, scroll at 0.
        const QSize vp = canvas->maximumViewportSize();
        QVERIFY2(canvas->horizontalScrollBar()->maximum() == 0 && canvas->verticalScrollBar()->maximum() == 0,
                 qPrintable(QString("%1 %2 %3 %4")
                                .arg(canvas->horizontalScrollBar()->maximum())
                                .arg(canvas->verticalScrollBar()->maximum())
                                .arg(canvas->view_scale())
                                .arg(canvas->viewport()->height())));
        QVERIFY(std::abs(canvas->view_scale() - std::min(vp.width() / width, vp.height() / height)) < 1e-6);
        QCOMPARE(changed.count(), 0);
    }

    // Catches: boxes in viewport pixels instead of page points, unnormalised boxes,
    // the 8-point minimum ignored, on a plain and on a rotated page.
    void left_drag_emits_page_space_box_data() {
        QTest::addColumn<QString>("which");
        QTest::newRow("portrait") << "portrait";
        QTest::newRow("rotate 90") << "rotated";
    }
    void left_drag_emits_page_space_box() {
        QFETCH(QString, which);
        auto canvas = open_canvas(which == "portrait" ? portrait_ : rotated_);
        QVERIFY(canvas);
        QSignalSpy finished(canvas.get(), &PdfCanvas::selection_finished);
        QSignalSpy cleared(canvas.get(), &PdfCanvas::overlay_selection_clear_requested);
        QSignalSpy page_click(canvas.get(), &PdfCanvas::pending_page_click);
        const QPointF a(100.0, 150.0);
        const QPointF b(300.0, 260.0);
        // Expressed in page points: at the fitted portrait scale of about 0.713 one pixel is about
        // 1.4 points.
        const double tol = 1.0 / canvas->view_scale(); // one viewport pixel
        // The second pass drags from the lower right to the upper left and must yield the same
        // box, with x0 and y0 still the smaller values.
        for (bool reversed : {false, true}) {
            const QPoint from = viewport_point(*canvas, reversed ? b : a);
            const QPoint to = viewport_point(*canvas, reversed ? a : b);
            drag(*canvas, from, to);
            QCOMPARE(finished.count(), 1);
            // Taking the entry out empties the spy, so the count of 1 holds again on the second
            // pass.
            const auto box = finished.takeFirst().at(0).value<BBox>();
            QVERIFY2(std::abs(box.x0 - a.x()) <= tol && std::abs(box.y0 - a.y()) <= tol,
                     qPrintable(QString("%1 %2").arg(box.x0).arg(box.y0)));
            QVERIFY(std::abs(box.x1 - b.x()) <= tol && std::abs(box.y1 - b.y()) <= tol);
        }
        QCOMPARE(cleared.count(), 2);
        // Narrower than HANDLE: nothing (the confirm bar is not shown).
        const QPoint from = viewport_point(*canvas, a);
        // 7 points wide but 100 high: one side below the minimum is enough to drop the box.
        const QPoint to = viewport_point(*canvas, QPointF(a.x() + 7.0, a.y() + 100.0));
        drag(*canvas, from, to);
        QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {}, from);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(page_click.count(), 0);
        // Two full drags, one narrow drag and one plain click: each left press asks for the
        // overlay selection to be cleared, whether or not a box follows.
        QCOMPARE(cleared.count(), 4);
        QVERIFY(canvas->hasFocus());
    }

    // Catches: zoom anchored at the view centre or the scene origin instead of the
    // cursor; steps that depend on the size of the delta.
    void ctrl_wheel_zooms_around_cursor() {
        auto canvas = open_canvas(portrait_);
        QVERIFY(canvas);
        // Larger than the viewport both ways, so the scroll bars can keep any point.
        canvas->zoom_by_factor(2.5);
        const double start = canvas->view_scale();
        for (QPoint cursor : {QPoint(400, 300), QPoint(520, 180), QPoint(250, 420)}) {
            const QPointF before = canvas->mapToScene(cursor);
            const double old_scale = canvas->view_scale();
            // The first cursor gets a delta of 120 and the others 480, yet each event must zoom by
            // the same 1.15. Only the sign of the delta counts.
            send_wheel(*canvas, cursor, QPoint(0, cursor.x() == 400 ? 120 : 480), Qt::ControlModifier);
            // Shift alone scrolls sideways, but together with Ctrl the wheel still zooms.
            send_wheel(*canvas, cursor, QPoint(0, 120), Qt::ControlModifier | Qt::ShiftModifier);
            QVERIFY(std::abs(canvas->view_scale() - old_scale * 1.15 * 1.15) < 1e-9);
            const QPointF after = canvas->mapToScene(cursor);
            // Scroll bars hold whole pixels, so the point under the cursor can drift by up to one
            // pixel.
            const double tol = 1.0 / canvas->view_scale();
            QVERIFY2(std::abs(after.x() - before.x()) <= tol && std::abs(after.y() - before.y()) <= tol,
                     qPrintable(QString("(%1,%2) -> (%3,%4)")
                                    .arg(before.x())
                                    .arg(before.y())
                                    .arg(after.x())
                                    .arg(after.y())));
        }
        // Three cursors with two steps each make six steps in, and this one goes back out, leaving
        // five: 1.15 to the fifth is about 2.01 times the starting scale.
        send_wheel(*canvas, QPoint(400, 300), QPoint(0, -120), Qt::ControlModifier);
        QVERIFY(std::abs(canvas->view_scale() - start * std::pow(1.15, 5)) < 1e-9);
        // The view scale changes at once, while the sharper image is left for later. The events
        // above were sent directly, so that render is still waiting.
        QVERIFY(canvas->rerender_pending());
    }

    // Catches: re-rendering (or scale drift) at the zoom limits.
    void zoom_limits_are_no_ops() {
        auto canvas = open_canvas(tiny_);
        QVERIFY(canvas);
        canvas->zoom_by_factor(1000.0);
        QCOMPARE(canvas->view_scale(), PdfCanvas::MAX_SCALE);
        // The pending render has to finish first. Otherwise the check after the next wheel step
        // could not tell an old request from a new one.
        QTRY_VERIFY(!canvas->rerender_pending());
        send_wheel(*canvas, QPoint(400, 300), QPoint(0, 120), Qt::ControlModifier);
        QCOMPARE(canvas->view_scale(), PdfCanvas::MAX_SCALE);
        QVERIFY(!canvas->rerender_pending());
        canvas->zoom_by_factor(1e-6);
        QCOMPARE(canvas->view_scale(), PdfCanvas::MIN_SCALE);
        QTRY_VERIFY(!canvas->rerender_pending());
        send_wheel(*canvas, QPoint(400, 300), QPoint(0, -120), Qt::ControlModifier);
        QVERIFY(!canvas->rerender_pending());
    }

    // Catches: scrolling past the page edges, Shift+wheel scrolling the wrong way,
    // horizontal-only wheel events scrolling.
    void wheel_scroll_stays_on_page() {
        auto canvas = open_canvas(portrait_);
        QVERIFY(canvas);
        // About 2.14 after the fit, so the page is roughly 1273 by 1800 pixels and can scroll both
        // ways.
        canvas->zoom_by_factor(3.0);
        QScrollBar* h = canvas->horizontalScrollBar();
        QScrollBar* v = canvas->verticalScrollBar();
        const QSize vp = canvas->viewport()->size();
        const double s = canvas->view_scale();
        for (int i = 0; i < 60; ++i) {
            send_wheel(*canvas, QPoint(400, 300), QPoint(0, -120));
        }
        QVERIFY(v->value() > 0);
        // At the limit the bottom edge of the page meets the bottom of the viewport, so the scroll
        // value is at most the page height in pixels less the viewport height.
        QVERIFY(v->value() <= std::lround(canvas->page_height() * s - vp.height()));
        // The same limit seen from the scene: the lower edge of the view may pass the page by no
        // more than one pixel of rounding.
        QVERIFY(canvas->mapToScene(QPoint(0, vp.height())).y() <= canvas->page_height() + 1.0 / s);
        const int v_bottom = v->value();
        const int h_before = h->value();
        send_wheel(*canvas, QPoint(400, 300), QPoint(120, 0)); // tilt only
        QCOMPARE(h->value(), h_before);
        QCOMPARE(v->value(), v_bottom);
        send_wheel(*canvas, QPoint(400, 300), QPoint(0, -120), Qt::ShiftModifier); // wheel back: right
        // One notch moves 120 pixels, or less when the right edge of the page is nearer than that.
        QCOMPARE(h->value(),
                 std::min<int>(h_before + 120, std::lround(canvas->page_width() * s - vp.width())));
        QCOMPARE(v->value(), v_bottom);
        // 30 notches of 120 pixels are 3600, far more than the page can scroll sideways, so the
        // value must stop at 0.
        for (int i = 0; i < 30; ++i) {
            send_wheel(*canvas, QPoint(400, 300), QPoint(0, 120), Qt::ShiftModifier);
        }
        QCOMPARE(h->value(), 0);
        canvas->fit_page_to_viewport(); // page narrower than the view: no sideways scroll
        send_wheel(*canvas, QPoint(400, 300), QPoint(0, -120), Qt::ShiftModifier);
        QCOMPARE(h->value(), 0);
        QCOMPARE(v->value(), 0);
    }

    // Catches: a pan that does not follow the mouse, a cursor left closed.
    void middle_button_pans() {
        auto canvas = open_canvas(portrait_);
        QVERIFY(canvas);
        canvas->zoom_by_factor(3.0);
        // Starting away from 0 leaves room on both sides, so the edge limit does not cut the pan
        // short.
        canvas->horizontalScrollBar()->setValue(100);
        canvas->verticalScrollBar()->setValue(100);
        QSignalSpy finished(canvas.get(), &PdfCanvas::selection_finished);
        QWidget* viewport = canvas->viewport();
        QTest::mousePress(viewport, Qt::MiddleButton, {}, QPoint(400, 300));
        QCOMPARE(viewport->cursor().shape(), Qt::ClosedHandCursor);
        QTest::mouseMove(viewport, QPoint(370, 260));
        QTest::mouseMove(viewport, QPoint(350, 250));
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(350, 250)); // no box during a pan
        QTest::mouseRelease(viewport, Qt::MiddleButton, {}, QPoint(350, 250));
        // The mouse went 50 pixels left and 50 up in two moves, by 30 and 20 across and by 40 and
        // 10 down the axis. The page follows the hand, so both scroll values rise by 50 from 100.
        QCOMPARE(canvas->horizontalScrollBar()->value(), 150);
        QCOMPARE(canvas->verticalScrollBar()->value(), 150);
        // The cursor must be unset, not replaced by an arrow, so that the viewport goes back to
        // inheriting its cursor.
        QVERIFY(!viewport->testAttribute(Qt::WA_SetCursor));
        QCOMPARE(finished.count(), 0);
    }

    // Catches: a page change that re-emits for the same index or fails to clamp.
    void set_page_clamps_and_signals_changes_only() {
        auto canvas = open_canvas(portrait_);
        QVERIFY(canvas);
        QSignalSpy changed(canvas.get(), &PdfCanvas::page_changed);
        canvas->set_page(-5);
        canvas->prev_page();
        QCOMPARE(changed.count(), 0);
        canvas->set_page(1'000'000);
        QCOMPARE(canvas->page_index(), 2);
        canvas->next_page();
        canvas->set_page(2);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 2);
        canvas->set_page(-5);
        QCOMPARE(canvas->page_index(), 0);
        QCOMPARE(changed.count(), 2);
        QVERIFY(!page_image(*canvas).isNull());
    }

    // Catches: the preset minimum passing the megapixel cap (an A0 sheet at 3.0 would
    // need 290 MB), the cap, the preset maximum or the quarter steps ignored.
    void rerender_follows_presets_data() {
        QTest::addColumn<QString>("clarity");
        QTest::addColumn<QString>("which");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("rendered");
        // A0 "ultra": the cap gives sqrt(36e6 / (3370.39 * 2383.94)) = 2.1167 and wins
        // over the minimum 3.0; to the quarter step 2.0.
        QTest::newRow("A0 ultra: cap wins") << "ultra"
                                            << "a0" << 20.0 << 2.1167 << 2.0;
        // A4 "standard": sqrt(16e6 / (595.276 * 841.89)) = 5.6503, to the quarter step 5.75.
        QTest::newRow("A4 standard: megapixel cap") << "standard"
                                                    << "portrait" << 20.0 << 5.6503 << 5.75;
        // 200 x 100 page fitted to 4.0 (800 wide); 4.0 * 1.7 = 6.8 -> 6.75.
        QTest::newRow("small page: view scale") << "high"
                                                << "tiny" << 1.7 << 6.8 << 6.75;
        // 4.0 * 3.5 = 14 is above the "high" maximum 12.
        QTest::newRow("small page: preset maximum") << "high"
                                                    << "tiny" << 3.5 << 12.0 << 12.0;
    }
    void rerender_follows_presets() {
        QFETCH(QString, clarity);
        QFETCH(QString, which);
        QFETCH(double, zoom);
        QFETCH(double, target);
        QFETCH(double, rendered);
        auto canvas = open_canvas(which == "a0" ? a0_ : which == "tiny" ? tiny_ : portrait_);
        QVERIFY(canvas);
        AppSettings settings;
        settings.clarity = clarity.toStdString();
        canvas->apply_settings(settings);
        canvas->zoom_by_factor(zoom);
        QVERIFY2(std::abs(canvas->target_render_scale() - target) < 1e-3,
                 qPrintable(QString::number(canvas->target_render_scale())));
        const QSize size = page_image(*canvas).size();
        QCOMPARE(canvas->render_scale(), rendered);
        QVERIFY(std::abs(size.width() - canvas->page_width() * rendered) <= 1.0);
        QVERIFY(std::abs(page_image_bounds(*canvas).width() - canvas->page_width()) < 0.5);
    }

    // Catches: a big sheet drawn on the GUI thread before the event loop goes on, no
    // quick preview before the sharp image, or the sharp image past the preset's
    // megapixel cap (the memory a sheet may take).
    void big_sheet_shows_a_preview_then_bands_within_the_cap() {
        auto canvas = std::make_unique<PdfCanvas>();
        canvas->resize(800, 600);
        canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(canvas.get()));
        QSignalSpy shown(canvas.get(), &PdfCanvas::page_image_shown);
        QSignalSpy complete(canvas.get(), &PdfCanvas::page_image_complete);
        std::vector<QSize> at_first_image; // the images on screen when the first came
        connect(canvas.get(), &PdfCanvas::page_image_shown, this, [&] {
            for (const PageImageItem* item : canvas->page_image_items()) {
                at_first_image.push_back(item->image().size());
            }
        });
        canvas->open_document(a0_);
        QVERIFY(canvas->page_image_items().empty()); // nothing drawn yet: it is all on the render thread
        QTRY_COMPARE(complete.count(), 1);
        QCOMPARE(at_first_image.size(), size_t(1)); // the preview alone
        QVERIFY(at_first_image.front().width() * at_first_image.front().height() <= 1'600'000);
        QCOMPARE(shown.count(), 1);
        qint64 pixels = 0;
        for (const PageImageItem* band : canvas->page_image_items()) {
            pixels += qint64(band->image().width()) * band->image().height();
        }
        // "ultra" allows 36 MP; the bands overlap by two pixel rows each.
        QVERIFY2(pixels <= 36'000'000 * 1.01, qPrintable(QString::number(pixels)));
        QVERIFY(canvas->page_image_items().size() > 1);

        // A page change hands the drawing to the render thread as well.
        canvas->open_document(portrait_);
        QTRY_COMPARE(complete.count(), 2);
        canvas->set_page(1);
        QVERIFY(canvas->page_image_items().empty());
        QTRY_COMPARE(complete.count(), 3);
        QCOMPARE(canvas->rendered_image().width(),
                 int(std::ceil(canvas->page_width() * canvas->render_scale())));
    }

    // Catches: apply_settings skipping the re-render when the scale is unchanged.
    void apply_settings_rerenders_once() {
        auto canvas = open_canvas(tiny_);
        QVERIFY(canvas);
        QVERIFY(!page_image(*canvas).isNull());
        const double scale = canvas->render_scale();
        QSignalSpy complete(canvas.get(), &PdfCanvas::page_image_complete);
        AppSettings settings;
        canvas->apply_settings(settings);
        QTRY_COMPARE(complete.count(), 1);
        QVERIFY(!page_image(*canvas).isNull());
        QCOMPARE(complete.count(), 1);
        QCOMPARE(canvas->render_scale(), scale);
    }

    // Catches: a failed open that drops or damages the shown document.
    void failed_open_keeps_previous_document() {
        const QString truncated = dir_.filePath("truncated.pdf");
        QFile good(portrait_);
        QVERIFY(good.open(QIODevice::ReadOnly));
        test::write_bytes(truncated, good.read(300));
        const QString text = dir_.filePath("text.pdf");
        test::write_bytes(text, "this is not a PDF file\n");
        const QString folder = dir_.filePath("folder.pdf");
        QVERIFY(QDir().mkpath(folder));
        const QString missing = dir_.filePath("missing.pdf");

        auto canvas = open_canvas(portrait_);
        QVERIFY(canvas);
        canvas->set_page(1);
        QVERIFY(!page_image(*canvas).isNull());
        const std::vector<PageImageItem*> shown = canvas->page_image_items();
        for (const QString& bad : {truncated, text, folder, missing}) {
            bool threw = false;
            try {
                canvas->open_document(bad);
            } catch (const pdf::PdfError& error) {
                threw = QString::fromUtf8(error.what()).size() > 0;
            }
            QVERIFY2(threw, qPrintable(bad));
            QCOMPARE(canvas->page_count(), 3);
            QCOMPARE(canvas->page_index(), 1);
            QVERIFY(canvas->page_image_items() == shown);
        }
        canvas->next_page(); // still usable
        QCOMPARE(canvas->page_index(), 2);
    }

    // Catches: page operations or mouse modes acting without a document.
    // Catches: hairlines faint at the fit zoom (an A0 sheet in 800 x 600 pixels is
    // drawn at three pixels per point and scaled down about fifteen times).
    void hairlines_keep_a_pixel_at_the_fit_zoom() {
        fixture::PdfBuilder pdf;
        pdf.add_page(fixture::PageSetup::a0_landscape()).line({1684.3, 100}, {1684.3, 2300}, 0.05);
        const QString path = dir_.filePath("hairline.pdf");
        pdf.save(std::filesystem::path(path.toStdString()));
        auto canvas = open_canvas(path);
        QVERIFY(canvas);
        QTRY_VERIFY(!canvas->rerender_pending());
        const QImage shot = canvas->viewport()->grab().toImage();
        const int x = canvas->mapFromScene(QPointF(1684.3, 1200)).x();
        int darkest = 255;
        for (int dx = -1; dx <= 1; ++dx) {
            darkest = std::min(darkest, qGray(shot.pixel(x + dx, shot.height() / 2)));
        }
        QVERIFY2(darkest < 170, qPrintable(QString::number(darkest)));
    }

    // Catches: page operations or mouse modes acting without a document.
    void without_document_nothing_happens() {
        PdfCanvas canvas;
        canvas.resize(800, 600);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        QSignalSpy changed(&canvas, &PdfCanvas::page_changed);
        QSignalSpy cleared(&canvas, &PdfCanvas::overlay_selection_clear_requested);
        canvas.next_page();
        canvas.set_page(3);
        canvas.zoom_by_factor(2.0);
        // With a document open, a left press alone asks for the selection to be cleared; here even
        // that signal must stay away.
        drag(canvas, QPoint(10, 10), QPoint(200, 200));
        QCOMPARE(canvas.page_count(), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(cleared.count(), 0);
        // The zoom above is ignored, so the scale is still the initial one.
        QCOMPARE(canvas.view_scale(), 1.0);
        canvas.open_document(portrait_);
        // Closing follows at once, with no events processed in between, so the fit queued by the
        // open has not run yet.
        canvas.close_document();
        QCOMPARE(canvas.page_count(), 0);
        QVERIFY(canvas.scene()->items().isEmpty());
    }
};

// Expands to a main function that creates the application object widgets need and runs the slots.
// The moc file is included after it because the Q_OBJECT class is defined in this source, not in a
// header.
QTEST_MAIN(PdfCanvasTest)
#include "pdf_canvas_test.moc"
