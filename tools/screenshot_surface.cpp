// Screenshot harness of the working surface: opens a PDF in the main window, puts
// a few rows into the table, a pending box with its confirm bar on the page and a
// toast in the footer, and saves the window as PNG at 1520×930 and 1366×728.
// With --settings it shoots instead, at 1366×768 and 1920×1080, each tab of the
// settings dialog over the window (as a window manager would centre it) and the
// symbol capture panel over the drawing with a boxed symbol.
// With --app-icon it writes the application icon (PNG and multi-size ICO) instead.
//
//   screenshot_surface --pdf samples/demo-drawing.pdf --out /tmp/shots
//   screenshot_surface --settings --pdf samples/demo-drawing.pdf --out /tmp/shots
//   screenshot_surface --app-icon assets
//
// Runs under QT_QPA_PLATFORM=offscreen or xvfb-run. The program folder is a
// temporary folder, so no settings or sidecar land in the source tree.
#include "app/widgets/engineering_font.h"
#include "app/confirm_bar/float_editor.h"
#include "app/window/main_window.h"
#include "app/canvas/pdf_canvas.h"
#include "app/widgets/program_resources.h"
#include "app/table/result_table.h"
#include "app/settings_dialog/settings_dialog.h"
#include "app/window/symbol_capture_flow.h"
#include "app/library_page/symbol_capture_panel.h"
#include "app/library_page/symbol_library_page.h"
#include "core/common/program_folders.h"
#include "core/symbols/built_library.h"
#include "core/symbols/library_config.h"
#include "core/symbols/sample_writing.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QDialog>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <set>

using namespace kestrona;

namespace {

const char* const APP_ICON_SVG =
    R"SVG(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <defs>
    <linearGradient id="bg" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#2f74cc"/>
      <stop offset="1" stop-color="#1d4f93"/>
    </linearGradient>
  </defs>
  <rect x="12" y="12" width="232" height="232" rx="52" fill="url(#bg)"/>
  <rect x="52" y="44" width="152" height="168" rx="10" fill="#ffffff"/>
  <g stroke="#1d4f93" stroke-width="7" stroke-linecap="round" fill="none">
    <line x1="78" y1="84" x2="78" y2="128"/>
    <line x1="178" y1="84" x2="178" y2="128"/>
    <line x1="90" y1="106" x2="166" y2="106"/>
  </g>
  <path d="M84 106 L100 97 L100 115 Z M172 106 L156 97 L156 115 Z" fill="#1d4f93"/>
  <g stroke="#c9d3e0" stroke-width="7" stroke-linecap="round">
    <line x1="78" y1="150" x2="178" y2="150"/>
    <line x1="78" y1="176" x2="146" y2="176"/>
  </g>
  <rect x="62" y="66" width="132" height="58" rx="6" fill="none" stroke="#f08c1a" stroke-width="6"
        stroke-dasharray="14 9"/>
</svg>)SVG";

// Lets the event loop run for a while (layouts, deferred widgets, renders).
void wait_ms(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QImage render_icon(int size) {
    QSvgRenderer renderer{QByteArray(APP_ICON_SVG)};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}

void append_le(QByteArray& out, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// A Windows icon with PNG-compressed images of several sizes.
bool write_ico(const QString& path, const QList<int>& sizes) {
    QList<QByteArray> images;
    for (int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        render_icon(size).save(&buffer, "PNG");
        images.append(png);
    }
    QByteArray out;
    append_le(out, 0, 2);
    append_le(out, 1, 2);
    append_le(out, static_cast<quint32>(sizes.size()), 2);
    quint32 offset = 6 + 16 * static_cast<quint32>(sizes.size());
    for (int i = 0; i < sizes.size(); ++i) {
        const int size = sizes[i];
        append_le(out, size >= 256 ? 0 : static_cast<quint32>(size), 1);
        append_le(out, size >= 256 ? 0 : static_cast<quint32>(size), 1);
        append_le(out, 0, 1);
        append_le(out, 0, 1);
        append_le(out, 1, 2);
        append_le(out, 32, 2);
        append_le(out, static_cast<quint32>(images[i].size()), 4);
        append_le(out, offset, 4);
        offset += static_cast<quint32>(images[i].size());
    }
    for (const QByteArray& image : images) {
        out.append(image);
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

int write_app_icon(const QString& folder) {
    QDir().mkpath(folder);
    const bool png = render_icon(256).save(QDir(folder).filePath(QStringLiteral("app_icon.png")));
    const bool ico =
        write_ico(QDir(folder).filePath(QStringLiteral("app_icon.ico")), {16, 24, 32, 48, 64, 128, 256});
    std::printf("app icon: png %s, ico %s\n", png ? "ok" : "FAILED", ico ? "ok" : "FAILED");
    return png && ico ? 0 : 1;
}

DimEntry make_entry(const std::string& text, const std::string& zone, std::array<double, 4> box,
                    int page = 0) {
    DimEntry entry;
    entry.page = page;
    entry.zone = zone;
    entry.text = text;
    entry.bbox = box;
    return entry;
}

bool shoot(const QString& pdf, const QString& out_folder, QSize size) {
    MainWindow window;
    window.resize(size);
    window.show();
    wait_ms(50);
    if (!window.load_pdf(pdf)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(pdf));
        return false;
    }
    wait_ms(300);

    auto* table = qobject_cast<ResultTable*>(window.result_table());
    const std::vector<DimEntry> entries{
        make_entry("4×M8x1.25-6H", "B2", {183.6, 182.2, 266.5, 195.0}),
        make_entry("0.05", "B3", {327.2, 152.3, 351.6, 165.1}),
        make_entry("Ø25+0.021", "B4", {384.1, 224.2, 433.7, 239.0}),
        make_entry("30°", "B5", {492.1, 223.2, 511.6, 236.0}),
        make_entry("120", "D3", {319.5, 502.5, 340.5, 515.3}),
        make_entry("Ø25+0.021", "C7", {845.2, 348.7, 894.8, 363.5}, 1),
    };
    table->set_entries(entries);
    table->insert_empty_row(2);
    table->select_rows({3});
    table->show_toast(QStringLiteral("✓ 已打开 demo-drawing.pdf，已加载 6 条尺寸"), QStringLiteral("success"),
                      60000);

    // Entry boxes with the selected row highlighted, numbered bubbles, and a pending
    // box with its confirm bar beside it, as the window's controller shows them.
    PdfCanvas* canvas = window.canvas();
    const std::vector<int> selected = table->selected_rows();
    canvas->set_entry_overlays(table->indexed_entries_with_bbox(),
                               std::set<int>(selected.begin(), selected.end()));
    std::vector<std::pair<DimEntry, int>> bubbles;
    for (const auto& [row, entry] : table->indexed_entries_with_bbox()) {
        if (const auto serial = table->serial_at(row)) {
            bubbles.emplace_back(entry, *serial);
        }
    }
    canvas->set_bubble_labels(bubbles);
    const BBox pending{536.6, 306.2, 549.4, 353.9};
    canvas->set_pending_bbox(pending);
    FloatEditor* bar = canvas->float_editor();
    if (bar == nullptr) {
        std::fprintf(stderr, "the canvas has no confirm bar\n");
        return false;
    }
    bar->set_content(QStringLiteral("C4"), QStringLiteral("55±0.05"));
    canvas->show_float_editor(pending);
    bar->edit_text()->setFocus();
    bar->edit_text()->selectAll();
    wait_ms(300);

    const QString name = QStringLiteral("surface_%1x%2.png").arg(size.width()).arg(size.height());
    const QString path = QDir(out_folder).filePath(name);
    const bool saved = window.grab().save(path);
    std::printf("%s %s (%dx%d)\n", saved ? "saved" : "FAILED", qPrintable(path), window.width(),
                window.height());
    return saved;
}

// A small library so the symbol tab shows rows with their statuses: the first
// segments found on the page, registered as one symbol, and a rule row.
void seed_library(const QString& pdf) {
    const std::filesystem::path root = symbol_library_dir();
    try {
        const pdf::Document doc = pdf::Document::open(path_from_utf8(pdf.toStdString()));
        const BBox page{0, 0, doc.page_rect(0).x1, doc.page_rect(0).y1};
        for (double y = 40; y < page.y1 - 40; y += 40) {
            const BBox box{page.x1 * 0.3, y, page.x1 * 0.3 + 40, y + 40};
            if (count_lines_in_bbox(doc, 0, box) > 0) {
                register_new_symbol(root, "⌖", "位置度", doc, 0, box, "shot.pdf");
                break;
            }
        }
        LibraryConfig config = load_library_config(root);
        config.symbols.push_back({"丨", "公差框隔断", "", true, "cell_divider"});
        config.symbols.push_back({"⊥", "垂直度", "垂直度", true, "template"});
        save_library_config(root, config);
        rebuild_symbol_library(root);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "library not seeded: %s\n", error.what());
    }
}

// The window with the dialog painted over its centre, as shown on screen.
QImage window_with_dialog(MainWindow& window, QDialog& dialog) {
    QImage image = window.grab().toImage();
    QPainter painter(&image);
    const QPixmap shown = dialog.grab();
    const QPoint at((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2);
    painter.fillRect(QRect(at + QPoint(3, 3), shown.size()), QColor(0, 0, 0, 60));
    painter.drawPixmap(at, shown);
    return image;
}

bool shoot_settings(const QString& pdf, const QString& out_folder, QSize size) {
    MainWindow window;
    window.resize(size);
    window.show();
    wait_ms(50);
    if (!window.load_pdf(pdf)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(pdf));
        return false;
    }
    wait_ms(300);
    bool ok = true;
    const QString suffix = QStringLiteral("%1x%2.png").arg(size.width()).arg(size.height());
    {
        SettingsDialog dialog(window.settings(), &window);
        dialog.show();
        wait_ms(100);
        for (const QString& key : dialog.tab_keys()) {
            dialog.open_tab(key);
            wait_ms(150);
            const QString path = QDir(out_folder).filePath(QStringLiteral("settings_%1_%2").arg(key, suffix));
            const bool saved = window_with_dialog(window, dialog).save(path);
            std::printf("%s %s (dialog %dx%d)\n", saved ? "saved" : "FAILED", qPrintable(path),
                        dialog.width(), dialog.height());
            ok = ok && saved;
        }
        dialog.reject();
    }

    // The capture panel over the drawing, with a box around the first symbol-sized
    // group of lines in the upper part of the page.
    PdfCanvas* canvas = window.canvas();
    SymbolCapturePanel* panel = window.capture_flow()->panel();
    panel->begin_capture(CAPTURE_MODE_NEW, std::nullopt);
    std::optional<BBox> found;
    for (double y = 60; y < canvas->page_height() * 0.6 && !found; y += 20) {
        for (double x = 60; x < canvas->page_width() * 0.6 && !found; x += 20) {
            const BBox box{x, y, x + 30, y + 30};
            const int lines = count_lines_in_bbox(*canvas->document(), canvas->page_index(), box);
            if (lines >= 3 && lines <= 12) {
                found = box;
            }
        }
    }
    const BBox box = found.value_or(BBox{100, 100, 140, 140});
    canvas->center_on_bbox(box);
    canvas->set_pending_bbox(box);
    panel->load_selection(canvas->document(), canvas->page_index(), box,
                          window.settings().recognition_charset_for_match());
    window.capture_flow()->place_panel();
    wait_ms(300);
    const QString path = QDir(out_folder).filePath(QStringLiteral("capture_%1").arg(suffix));
    const bool saved = window.grab().save(path);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(path));
    panel->hide();
    return ok && saved;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto value_of = [&args](const QString& flag) {
        const int at = args.indexOf(flag);
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
    };
    if (const QString icon_folder = value_of(QStringLiteral("--app-icon")); !icon_folder.isEmpty()) {
        return write_app_icon(icon_folder);
    }
    const QString pdf = value_of(QStringLiteral("--pdf"));
    const QString out = value_of(QStringLiteral("--out"));
    if (pdf.isEmpty() || out.isEmpty()) {
        std::fprintf(stderr,
                     "usage: screenshot_surface [--settings] --pdf FILE --out DIR | --app-icon DIR\n");
        return 2;
    }
    QTemporaryDir program_dir;
    set_program_dir_override(path_from_utf8(program_dir.path().toStdString()));
    QDir().mkpath(out);
    apply_theme(app);
    register_engineering_font();
    bool ok = true;
    if (args.contains(QStringLiteral("--settings"))) {
        seed_library(QFileInfo(pdf).absoluteFilePath());
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
            ok = shoot_settings(QFileInfo(pdf).absoluteFilePath(), out, size) && ok;
        }
        return ok ? 0 : 1;
    }
    for (const QSize size : {QSize(1520, 930), QSize(1366, 728)}) {
        ok = shoot(QFileInfo(pdf).absoluteFilePath(), out, size) && ok;
    }
    return ok ? 0 : 1;
}
