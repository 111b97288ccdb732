// SymbolLibraryPage: the buttons and the row menu — capture requests, delete with
// its confirmation, open a sample folder, the background rebuild, move up/down.
#include "app/library_page/symbol_library_page.h"

#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>

#include "app/widgets/feedback.h"
#include "app/widgets/run_in_thread.h"
#include "core/common/program_folders.h"
#include "core/symbols/symbol_matching.h"

namespace kestrona {
namespace {

// Carries out the library page's buttons and row menu on the table that holds the symbol rows. A
// capture request is left in pending_request_ before the signal goes out, so a receiver finds it
// ready. Rebuilding first saves the table, then works on a background thread and brings its result
// back through a callback. Deleting and moving change the rows in place. After a sample folder is
// deleted or a rebuild returns an outcome, the page reloads the built library and refreshes the
// summary and the status columns.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

const QString HINT_TITLE = QStringLiteral("提示");

// Opens a folder in the system's file manager; the path goes as its own argument.
void open_folder(const std::filesystem::path& folder) {
    const QString path = QString::fromStdString(path_to_utf8(folder));
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    // fromLocalFile escapes the path, so a folder name with "#" or "%" is not read as URL syntax.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#else
    QProcess::startDetached(QStringLiteral("xdg-open"), {path});
#endif
}

} // namespace

void SymbolLibraryPage::add_sample() {
    const int row = table_->currentRow();
    if (row < 0) {
        modal_info(this, HINT_TITLE, QStringLiteral("请先在表格中选中要追加样本的符号。"));
        return;
    }
    // The checks below and the capture request use the same normalized entry, so what was checked
    // is what gets captured.
    const SymbolConfigEntry entry = normalize_symbol_entry(row_entry(row));
    if (entry.char_.empty()) {
        modal_info(this, HINT_TITLE, QStringLiteral("选中行尚未填写输出符号。"));
        return;
    }
    // Tested before the folder, so a rule row without a folder is told that it takes no samples
    // instead of being asked for a folder.
    if (is_rule_row(entry)) {
        modal_info(this, HINT_TITLE,
                   QStringLiteral("符号「%1」为规则型，不能添加 PDF 样本。").arg(q(entry.char_)));
        return;
    }
    if (entry.folder.empty()) {
        modal_info(this, HINT_TITLE, QStringLiteral("选中行尚未配置样本文件夹。"));
        return;
    }
    // Must be set before the emit: a directly connected slot runs inside it and can already close
    // the dialog.
    pending_request_ = SymbolCaptureRequest{CAPTURE_MODE_APPEND, entry};
    emit capture_symbol_requested();
}

void SymbolLibraryPage::add_new_symbol() {
    // A fresh request replaces one left by add_sample, so no earlier row's entry is carried over.
    pending_request_ = SymbolCaptureRequest{};
    emit capture_symbol_requested();
}

void SymbolLibraryPage::delete_selected() {
    const int row = table_->currentRow();
    if (row < 0) {
        modal_info(this, HINT_TITLE, QStringLiteral("请先选中要删除的行。"));
        return;
    }
    const SymbolConfigEntry entry = row_entry(row);
    // A rule row owns no folder even when its folder cell is filled, so deleting it leaves the
    // disk alone.
    const bool owns_folder = !entry.folder.empty() && !is_rule_row(entry);
    // A row blank in symbol, name and folder goes without a question. Otherwise the first filled
    // one names it: no symbol, name "A", folder "b" asks about "A".
    if (!entry.char_.empty() || !entry.folder.empty() || !entry.name.empty()) {
        const std::string& label = !entry.char_.empty()  ? entry.char_
                                   : !entry.name.empty() ? entry.name
                                                         : entry.folder;
        QStringList informative;
        if (owns_folder) {
            informative
                << QStringLiteral("将同时删除样本文件夹：符号库/%1/（不可恢复）").arg(q(entry.folder));
        }
        informative << QStringLiteral("删除后请重新构建符号库。");
        const QString text =
            QStringLiteral("确定删除「%1」？").arg(label.empty() ? QStringLiteral("该项") : q(label));
        if (!modal_question(this, QStringLiteral("删除符号"), text,
                            informative.join(QStringLiteral("\n\n")))) {
            return;
        }
    }
    // owns_folder implies a non-empty folder, so the question above was answered with yes before
    // the disk is touched.
    const bool deleted = owns_folder && delete_symbol_sample_folder(library_root(), entry.folder);
    table_->removeRow(row);
    // The table keeps at least one row, so there is still a line to fill in.
    if (table_->rowCount() == 0) {
        append_row(SymbolConfigEntry{});
    }
    if (deleted) {
        reload_built();
        refresh_summary();
        refresh_status_columns();
    }
}

void SymbolLibraryPage::open_sample_folder() {
    const int row = table_->currentRow();
    if (row < 0) {
        modal_info(this, HINT_TITLE, QStringLiteral("请先选中一行。"));
        return;
    }
    const QTableWidgetItem* item = table_->item(row, COL_FOLDER);
    const QString folder = item ? item->text().trimmed() : QString();
    if (folder.isEmpty()) {
        modal_info(this, HINT_TITLE, QStringLiteral("该行尚未配置样本文件夹。"));
        return;
    }
    const std::filesystem::path path = library_root() / path_from_utf8(folder.toStdString());
    // With an error code is_directory does not throw; a missing path and an unreadable one both
    // end in the warning.
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) {
        modal_warning(this, QStringLiteral("文件夹不存在"),
                      QStringLiteral("样本文件夹不存在：\n%1")
                          .arg(QDir::toNativeSeparators(QString::fromStdString(path_to_utf8(path)))));
        return;
    }
    open_folder(path);
}

void SymbolLibraryPage::rebuild() {
    if (rebuild_running_) {
        return;
    }
    try {
        // The worker gets just the library root, so edits still in the table have to be saved
        // first; an invalid table stops here with the button still enabled.
        save_config();
    } catch (const std::exception& error) {
        modal_warning(this, QStringLiteral("配置无效"), QString::fromUtf8(error.what()));
        return;
    }
    rebuild_running_ = true;
    btn_rebuild_->setEnabled(false);
    btn_rebuild_->setText(QString::fromUtf8(REBUILDING_TEXT));
    const std::filesystem::path root = library_root();
    run_in_thread(
        this, [root] { return rebuild_symbol_library(root); },
        [this](TaskResult<LibraryOutcome> result) {
            // Restored ahead of the branches, so a failed rebuild also leaves the button usable.
            rebuild_running_ = false;
            btn_rebuild_->setEnabled(true);
            btn_rebuild_->setText(QString::fromUtf8(REBUILD_TEXT));
            // An error here means the task gave no outcome at all, so value() must not be read
            // before this test.
            if (result.is_error()) {
                modal_warning(this, QStringLiteral("重建失败"), q(result.error_message()));
                emit rebuild_finished(false);
                return;
            }
            const LibraryOutcome& outcome = result.value();
            reload_built();
            refresh_status_columns();
            refresh_summary();
            if (outcome.success) {
                clear_symbol_library_cache();
                modal_info(this, QStringLiteral("重建完成"), q(outcome.message));
            } else {
                modal_warning(this, QStringLiteral("重建失败"), q(outcome.message));
            }
            emit rebuild_finished(outcome.success);
        });
}

void SymbolLibraryPage::move_row(int row, int delta) {
    const int other = row + delta;
    if (row < 0 || other < 0 || row >= table_->rowCount() || other >= table_->rowCount()) {
        return;
    }
    for (int col = 0; col < table_->columnCount(); ++col) {
        // takeItem passes ownership to the caller. Both cells are emptied before either is
        // refilled, because setItem deletes an item it replaces.
        QTableWidgetItem* a = table_->takeItem(row, col);
        QTableWidgetItem* b = table_->takeItem(other, col);
        table_->setItem(row, col, b);
        table_->setItem(other, col, a);
    }
    table_->setCurrentCell(other, COL_CHAR);
    table_->selectRow(other);
}

QMenu* SymbolLibraryPage::row_context_menu(int row) {
    table_->setCurrentCell(row, COL_CHAR);
    table_->selectRow(row);
    auto* menu = new QMenu(this);
    QAction* up = menu->addAction(QStringLiteral("上移"));
    QAction* down = menu->addAction(QStringLiteral("下移"));
    up->setEnabled(row > 0);
    down->setEnabled(row < table_->rowCount() - 1);
    connect(up, &QAction::triggered, this, [this, row] { move_row(row, -1); });
    connect(down, &QAction::triggered, this, [this, row] { move_row(row, +1); });
    return menu;
}

void SymbolLibraryPage::show_context_menu(const QPoint& pos) {
    const int row = table_->rowAt(pos.y());
    if (row < 0) {
        return;
    }
    QMenu* menu = row_context_menu(row);
    // The menu's parent is the page, so without this each right click would leave one more menu
    // alive until the page goes. popup returns at once, which rules out a menu on the stack.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(table_->viewport()->mapToGlobal(pos));
}

} // namespace kestrona
