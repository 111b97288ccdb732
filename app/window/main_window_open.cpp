// MainWindow: opening a PDF (dialog, drag and drop, load), the window title, the
// page label and closing the window.
#include "app/window/main_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

#include <exception>

#include "app/canvas/canvas_panel.h"
#include "app/window/document_controller.h"
#include "app/canvas/pdf_canvas.h"
#include "app/window/sheet_review_controller.h"
#include "core/common/program_folders.h"

namespace kestrona {
namespace {

// The first URL that names an existing local PDF file, or an empty text.
QString first_pdf_url(const QMimeData* mime) {
    // A drag can carry no MIME data or only plain text; both give an empty result, which the two
    // drag handlers treat as nothing to open.
    if (!mime || !mime->hasUrls()) {
        return {};
    }
    for (const QUrl& url : mime->urls()) {
        // Web links are skipped before their path is looked at. Of several dropped files only the
        // first match counts: with notes.txt, a.pdf and b.pdf the result is a.pdf.
        if (url.isLocalFile() && is_existing_pdf_file(url.toLocalFile())) {
            return url.toLocalFile();
        }
    }
    return {};
}

// The absolute path with relative parts and links resolved (the path itself when it
// does not exist, so that the opening error names it).
QString resolved_path(const QString& path) {
    const QFileInfo info(path);
    // Qt returns an empty canonical path for a file that does not exist, so the absolute path
    // stands in for it below.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

bool is_existing_pdf_file(const QString& path) {
    const QFileInfo info(path);
    // isFile() rejects a folder named like a PDF, and suffix() looks only past the last dot:
    // "plan.PDF" passes, "plan.pdf.zip" does not.
    return info.isFile() && info.suffix().toLower() == QStringLiteral("pdf");
}

void MainWindow::open_pdf() {
    const QString start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("打开 PDF"), start,
                                                      QStringLiteral("PDF 文件 (*.pdf)"));
    // A cancelled dialog returns an empty path; the open document then stays as it is.
    if (path.isEmpty()) {
        return;
    }
    load_pdf(path);
}

bool MainWindow::load_pdf(const QString& path) {
    const QString absolute = resolved_path(path);
    // The table and the page view may not exist yet when a file is opened early, so both are
    // created before the review and the document controller go to work.
    ensure_result_table();
    ensure_pdf_canvas();
    // Pending candidates belong to the document that is still open, so they are settled before it
    // is replaced. A refusal leaves that document open and returns false without trying the new
    // one.
    if (!sheet_review_->resolve_before_leaving()) {
        return false;
    }
    return controller_->load_pdf(absolute);
}

void MainWindow::update_window_title() {
    if (current_pdf_path()) {
        setWindowTitle(QString::fromStdString(path_to_utf8(current_pdf_path()->filename())));
    } else {
        setWindowTitle(QString::fromUtf8(APP_DISPLAY_NAME));
    }
}

void MainWindow::update_page_label() {
    // Asks the panel rather than canvas(), which would create the page view just to label it.
    // Without a view the count is 0 and dashes are shown.
    PdfCanvas* view = canvas_panel_->canvas();
    const int n = view ? view->page_count() : 0;
    if (n > 0) {
        // The page index counts from 0 and the label from 1: index 0 of 3 pages reads "1 / 3".
        lbl_page_->setText(QStringLiteral("%1 / %2").arg(view->page_index() + 1).arg(n));
    } else {
        lbl_page_->setText(QStringLiteral("— / —"));
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers the drop only if the drag was accepted on entry, so the same test runs here and
    // again in dropEvent().
    if (!first_pdf_url(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = first_pdf_url(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    load_pdf(path);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The order matters: if the candidates are not settled, prepare_close() is not run at all.
    // Either refusal ignores the event, which keeps the window open.
    if (!sheet_review_->resolve_before_leaving() || !controller_->prepare_close()) {
        event->ignore();
        return;
    }
    if (PdfCanvas* view = canvas_panel_->canvas()) {
        view->close_document();
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // A held Ctrl+Z undoes one step only, because repeats are passed on. The key is also passed on
    // when try_undo() reports that it did nothing.
    if (event->matches(QKeySequence::Undo) && !event->isAutoRepeat() && controller_->try_undo()) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

} // namespace kestrona
