// Shared by the main window and canvas widget tests: fixture PDFs written into a
// temporary folder, bad files of each kind, and a catcher for modal message boxes.
#pragma once

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <string>

#include "core/common/program_folders.h"
#include "tools/fixture/pdf_builder.h"

namespace kestrona::test {

// A black block at this page-space rectangle marks the page's top-left corner.
inline const Rect MARK{20.0, 20.0, 140.0, 80.0};

inline std::filesystem::path to_path(const QString& text) {
    return path_from_utf8(text.toStdString());
}

// `pages` pages of `setup`, each with the corner mark and a frame.
inline QString write_pages_pdf(const QString& path, int pages, const fixture::PageSetup& setup) {
    fixture::PdfBuilder pdf;
    for (int i = 0; i < pages; ++i) {
        auto& page = pdf.add_page(setup);
        page.fill_rect(MARK, fixture::BLACK);
        page.rect({10.0, 10.0, setup.width - 10.0, setup.height - 10.0}, 1.0);
    }
    pdf.save(to_path(path));
    return path;
}

inline void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// Records the title and text of the next modal message box and closes it.
class ModalBoxCatcher : public QObject {
  public:
    ModalBoxCatcher() {
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                ++count;
                box->done(QMessageBox::Ok);
            }
        });
        timer_.start(20);
    }
    QString title;
    QString text;
    int count = 0;

  private:
    QTimer timer_;
};

} // namespace kestrona::test
