// The fit commands in the real window: 适合页面 (Ctrl+0) and 适合宽度 (Ctrl+1) from the
// keyboard, the fit kept through splitter, window and page-size changes, and a zoom
// by hand ending it.
#include <QAction>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

#include "app/window/main_window.h"
#include "app/canvas/pdf_canvas.h"
#include "canvas_test_support.h"

using namespace kestrona;

namespace {

// The page's rectangle in viewport pixels.
QRectF page_on_viewport(PdfCanvas* canvas) {
    return canvas->viewportTransform().mapRect(canvas->sceneRect());
}

// The whole page inside the viewport, touching it on one axis (as large as fits),
// and centred on the other.
bool page_fits(PdfCanvas* canvas) {
    const QRectF page = page_on_viewport(canvas);
    const QRectF view(canvas->viewport()->rect());
    if (!view.adjusted(-1, -1, 1, 1).contains(page)) {
        return false;
    }
    const bool fills_width = std::abs(page.width() - view.width()) <= 2.0;
    const bool fills_height = std::abs(page.height() - view.height()) <= 2.0;
    const bool centred = std::abs(page.center().x() - view.center().x()) <= 1.5 &&
                         std::abs(page.center().y() - view.center().y()) <= 1.5;
    return (fills_width || fills_height) && centred;
}

// The page as wide as the viewport, left edge on the viewport's, nothing to scroll
// sideways.
bool page_fills_width(PdfCanvas* canvas) {
    const QRectF page = page_on_viewport(canvas);
    return std::abs(page.width() - canvas->viewport()->width()) <= 2.0 && std::abs(page.left()) <= 1.0 &&
           canvas->horizontalScrollBar()->maximum() == 0;
}

void set_table_width(MainWindow& window, int table_width) {
    const QList<int> sizes = window.splitter()->sizes();
    const int total = sizes.at(0) + sizes.at(1);
    window.splitter()->setSizes({total - table_width, table_width});
}

void ctrl_wheel_zoom_in(PdfCanvas* canvas) {
    QWidget* viewport = canvas->viewport();
    const QPoint pos = viewport->rect().center();
    QWheelEvent event(QPointF(pos), QPointF(viewport->mapToGlobal(pos)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

} // namespace

class ViewFitTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    QString mixed_; // page 1 A3 landscape, page 2 A4 portrait
    std::unique_ptr<MainWindow> window_;

    PdfCanvas* canvas() { return window_->canvas(); }

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY(QDir(dir_.path()).mkpath("program"));
        set_program_dir_override(test::to_path(dir_.filePath("program")));
        fixture::PdfBuilder pdf;
        for (const auto& setup : {fixture::PageSetup::a3_landscape(), fixture::PageSetup::a4_portrait()}) {
            auto& page = pdf.add_page(setup);
            page.fill_rect(test::MARK, fixture::BLACK);
            page.rect({10.0, 10.0, setup.width - 10.0, setup.height - 10.0}, 1.0);
        }
        mixed_ = dir_.filePath("mixed.pdf");
        pdf.save(test::to_path(mixed_));
    }

    // A shown, active window of 1366 x 768 with the mixed drawing open on page 1.
    void init() {
        window_ = std::make_unique<MainWindow>();
        window_->resize(1366, 768);
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QTRY_VERIFY(window_->canvas_ready());
        QVERIFY(window_->load_pdf(mixed_));
        QTRY_VERIFY(page_fits(canvas()));
    }

    void cleanup() { window_.reset(); }

    // Catches: the page left overflowing (or shrunk and off-centre) after the table
    // panel is widened, the window shrinks or the page turns; the re-fit rendering
    // the page at once instead of leaving it to the debounced re-render.
    void fit_page_follows_splitter_window_and_page() {
        QCOMPARE(canvas()->fit_mode(), PdfCanvas::FitMode::Page);
        QVERIFY(window_->fit_page_button()->isChecked());
        QVERIFY(!window_->fit_width_button()->isChecked());
        QTRY_VERIFY(!canvas()->rerender_pending());

        const double render_before = canvas()->render_scale();
        set_table_width(*window_, 800); // the canvas narrower than the landscape page
        QVERIFY(canvas()->rerender_pending());
        QCOMPARE(canvas()->render_scale(), render_before);
        QTRY_VERIFY(page_fits(canvas()));
        QVERIFY(std::abs(page_on_viewport(canvas()).width() - canvas()->viewport()->width()) <= 2.0);

        window_->resize(1000, 700);
        QTRY_VERIFY(page_fits(canvas()));
        set_table_width(*window_, 200);
        QTRY_VERIFY(page_fits(canvas()));

        canvas()->next_page();
        QTRY_VERIFY(page_fits(canvas()));
        QCOMPARE(canvas()->fit_mode(), PdfCanvas::FitMode::Page);
    }

    // Catches: Ctrl+1 not reaching the command from the window, the width missing the
    // viewport by a scroll bar, the mode lost on a splitter change or on a page of
    // another size, the shortcut missing from the tooltip.
    void ctrl_1_fits_width_and_keeps_it() {
        QCOMPARE(window_->fit_width_button()->toolTip(), QStringLiteral("适合宽度 (Ctrl+1)"));
        QCOMPARE(window_->fit_page_button()->toolTip(), QStringLiteral("适合页面 (Ctrl+0)"));
        QTest::keyClick(window_.get(), Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(canvas()->fit_mode(), PdfCanvas::FitMode::Width);
        QTRY_VERIFY(page_fills_width(canvas()));
        QTRY_VERIFY(canvas()->verticalScrollBar()->isVisible()); // the page is taller than the view
        QVERIFY(page_fills_width(canvas()));
        QCOMPARE(canvas()->verticalScrollBar()->value(), 0); // from fit page: the page's top
        QVERIFY(window_->fit_width_button()->isChecked());
        QVERIFY(!window_->fit_page_button()->isChecked());

        set_table_width(*window_, 600);
        QTRY_VERIFY(page_fills_width(canvas()));
        canvas()->next_page(); // A4 portrait: another width and height
        QCOMPARE(canvas()->fit_mode(), PdfCanvas::FitMode::Width);
        QTRY_VERIFY(page_fills_width(canvas()));
        QVERIFY(canvas()->verticalScrollBar()->maximum() > 0);
    }

    // Catches: a zoom by hand not ending the fit (the next resize undoing the user's
    // zoom), Ctrl+0 not fitting again afterwards.
    void zoom_by_hand_ends_fit_and_ctrl_0_restores_it() {
        QTest::keyClick(window_.get(), Qt::Key_1, Qt::ControlModifier);
        QTRY_VERIFY(page_fills_width(canvas()));
        ctrl_wheel_zoom_in(canvas());
        QCOMPARE(canvas()->fit_mode(), PdfCanvas::FitMode::None);
        QVERIFY(!window_->fit_width_button()->isChecked());
        QVERIFY(!window_->fit_page_button()->isChecked());
        const double zoomed = canvas()->view_scale();

        set_table_width(*window_, 700);
        window_->resize(1100, 720);
        QTest::qWait(50);
        QCOMPARE(canvas()->view_scale(), zoomed);
        QVERIFY(!page_fits(canvas()));

        QTest::keyClick(window_.get(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(canvas()->fit_mode(), PdfCanvas::FitMode::Page);
        QTRY_VERIFY(page_fits(canvas()));
        QVERIFY(window_->fit_page_button()->isChecked());
        set_table_width(*window_, 300);
        QTRY_VERIFY(page_fits(canvas()));
    }
};

QTEST_MAIN(ViewFitTest)
#include "view_fit_test.moc"
