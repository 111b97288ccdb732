// SettingsDialog: the frame (tabs, OK and Cancel), lazy tab preparation, the symbol
// capture request and the OK checks that hand the edited copy out.
#include "app/settings_dialog/settings_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

#include "app/widgets/feedback.h"
#include "app/library_page/symbol_library_page.h"
#include "core/export/cell_map.h"

namespace kestrona {

// Runs the settings dialog from opening to OK on a private copy, settings_, so the caller's object
// stays untouched. Tab widgets and tab_keys_ run in parallel, so a key's place must match the
// order of the addTab calls. The symbol page is loaded late, after the dialog is shown or the tab
// changes, or when a capture is requested. accept checks the export map, lets the symbol page
// apply its edits, writes the fields into settings_ and emits them; a failed check keeps the
// dialog open.
SettingsDialog::SettingsDialog(const AppSettings& settings, QWidget* parent, const QString& initial_tab)
    : QDialog(parent), settings_(AppSettings::from_dict(settings.to_dict())) {
    setWindowTitle(QStringLiteral("设置"));
    setMinimumSize(560, 480);
    resize(INITIAL_WIDTH, INITIAL_HEIGHT);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("settingsTabs"));
    layout->addWidget(tabs_, 1);

    tabs_->addTab(build_general_tab(), QStringLiteral("常规"));
    tabs_->addTab(build_select_tab(), QStringLiteral("框选识别"));
    symbol_page_ = new SymbolLibraryPage(
        settings_.symbol_match_enabled, settings_.symbol_no_text_height_ratio,
        settings_.symbol_match_tolerance_percent, settings_.symbol_text_height_deviation_percent, tabs_);
    connect(symbol_page_, &SymbolLibraryPage::capture_symbol_requested, this,
            &SettingsDialog::on_capture_requested);
    tabs_->addTab(symbol_page_, QStringLiteral("符号库"));
    tabs_->addTab(build_table_tab(), QStringLiteral("表格"));
    tabs_->addTab(build_export_tab(), QStringLiteral("导出"));
    tab_keys_ = {QStringLiteral("general"), QStringLiteral("select"), QStringLiteral("symbol"),
                 QStringLiteral("table"), QStringLiteral("export")};

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btn_ok_ = new QPushButton(QStringLiteral("确定"), this);
    btn_ok_->setDefault(true);
    btn_cancel_ = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(btn_ok_);
    buttons->addWidget(btn_cancel_);
    layout->addLayout(buttons);
    connect(btn_ok_, &QPushButton::clicked, this, &SettingsDialog::accept);
    connect(btn_cancel_, &QPushButton::clicked, this, &SettingsDialog::reject);

    if (!initial_tab.isEmpty()) {
        open_tab(initial_tab);
    }
    // Connected after the tabs are added and the initial one is chosen, so neither schedules a
    // load; showEvent prepares whichever tab is current.
    connect(tabs_, &QTabWidget::currentChanged, this, &SettingsDialog::schedule_prepare_current_tab);
}

void SettingsDialog::open_tab(const QString& key) {
    const int index = static_cast<int>(tab_keys_.indexOf(key));
    if (index >= 0) {
        tabs_->setCurrentIndex(index);
    }
}

QString SettingsDialog::current_tab_key() const {
    const int index = tabs_->currentIndex();
    return index >= 0 && index < tab_keys_.size() ? tab_keys_[index] : QString();
}

void SettingsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    schedule_prepare_current_tab();
}

void SettingsDialog::schedule_prepare_current_tab() {
    // A zero delay runs the load from the event loop, after the current show or tab change has
    // been handled. With this as context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, &SettingsDialog::prepare_current_tab);
}

void SettingsDialog::prepare_current_tab() {
    if (current_tab_key() == QStringLiteral("symbol")) {
        symbol_page_->ensure_loaded();
    }
}

void SettingsDialog::on_capture_requested() {
    symbol_page_->ensure_loaded();
    try {
        // Saved before closing, so edited rows are on file when the capture runs; a row that fails
        // keeps the dialog open for correction.
        symbol_page_->save_config();
    } catch (const std::exception& error) {
        modal_warning(this, QStringLiteral("符号库配置无效"),
                      QString::fromUtf8(error.what()) +
                          QStringLiteral("\n\n请先修正表格中的符号行，再添加符号。"));
        return;
    }
    // done skips accept, so settings_applied is not emitted on this way out.
    done(RESULT_SYMBOL_CAPTURE);
}

ExportCellMap SettingsDialog::collect_export_map() const {
    ExportCellMap map;
    for (int row = 0; row < EXPORT_SLOT_COUNT; ++row) {
        ExportCellSlot slot;
        for (size_t i = 0; i < EXPORT_SLOT_COLUMNS.size(); ++i) {
            // Column 0 holds the row number, so slot column 0 is read from grid column 1. A cell
            // without an item counts as empty text.
            const QTableWidgetItem* item = export_grid_->item(row, static_cast<int>(i) + 1);
            slot.*(EXPORT_SLOT_COLUMNS[i].member) =
                item ? item->text().trimmed().toStdString() : std::string();
        }
        // Blank rows are added too, so a slot's index in the map equals its grid row.
        map.push_back(slot);
    }
    return map;
}

void SettingsDialog::accept() {
    // The export map is checked before anything is written, so a bad map leaves the
    // library's files untouched too; a bad library row is still reported first.
    const ExportCellMap map = collect_export_map();
    try {
        validate_export_cell_map(map);
    } catch (const std::exception& error) {
        const QString library_problems = symbol_page_->config_problems();
        if (!library_problems.isEmpty()) {
            modal_warning(this, QStringLiteral("符号库"),
                          QStringLiteral("符号库配置无效：\n") + library_problems);
        } else {
            modal_warning(this, QStringLiteral("导出映射"), QString::fromUtf8(error.what()));
        }
        return;
    }
    try {
        // A throw here comes before write_fields_into, so settings_ still holds its former values
        // when the user tries again.
        symbol_page_->apply_before_close();
    } catch (const std::exception& error) {
        modal_warning(this, QStringLiteral("符号库"), QString::fromUtf8(error.what()));
        return;
    }
    write_fields_into(settings_, map);
    // Emitted before the dialog closes; receivers get a reference to settings_ with all fields
    // written.
    emit settings_applied(settings_);
    QDialog::accept();
}

} // namespace kestrona
