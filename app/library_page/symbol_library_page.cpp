// SymbolLibraryPage: layout, filling the table from the configuration, reading rows
// back, saving, and the confirmation of the settings dialog.
#include "app/library_page/symbol_library_page.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <stdexcept>

#include "app/widgets/engineering_font.h"
#include "app/widgets/settings_form_widgets.h"
#include "core/common/program_folders.h"
#include "core/settings/app_settings.h"
#include "core/symbols/symbol_matching.h"
#include "core/symbols/starter_symbols.h"

namespace kestrona {
namespace {

// Both conversions go through UTF-8, which is what QString uses for std::string, so text such as
// Chinese names survives the round trip between table cells and configuration entries.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}
std::string s(const QString& text) {
    return text.toStdString();
}

// Adjacent literals join into one UTF-8 string. build_ui decodes it with QString::fromUtf8, and
// the label wraps it.
const char* const LIST_HINT =
    "「添加样本」：先在表格选中符号，再从 PDF 框选同类形状追加变体。「添加新符号」：框选并新建一种符号。"
    "添加后请点「重新构建符号库」。删除行会同时删除对应样本文件夹。匹配优先级按表格从上到下；右键行可上移/"
    "下移。";

// Makes a cell that the caller hands to the table through setItem, which then owns it. A new item
// is editable by default, so read-only cells have that one flag removed and stay selectable and
// enabled.
QTableWidgetItem* text_item(const QString& text, const QFont& font, bool editable) {
    auto* item = new QTableWidgetItem(text);
    item->setFont(font);
    if (!editable) {
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }
    return item;
}

} // namespace

// The order here must match the COL_ constants, because build_ui takes both the column count and
// the header labels from this list. A new column needs an entry here, a constant and a cell in
// append_row.
const QStringList SymbolLibraryPage::HEADERS{QStringLiteral("启用"), QStringLiteral("输出符号"),
                                             QStringLiteral("名称"), QStringLiteral("样本文件夹"),
                                             QStringLiteral("变体"), QStringLiteral("状态")};

// The height ratio has no widget on this page; it is only kept and handed back by its getter. The
// other settings live in their widgets from here on. The table starts with no rows, since nothing
// is read from disk until ensure_loaded or reload_from_disk runs.
SymbolLibraryPage::SymbolLibraryPage(bool match_enabled, double no_text_height_ratio,
                                     double match_tolerance_percent,
                                     double symbol_text_height_deviation_percent, QWidget* parent)
    : QWidget(parent), no_text_height_ratio_(no_text_height_ratio) {
    build_ui(match_enabled, match_tolerance_percent, symbol_text_height_deviation_percent);
}

void SymbolLibraryPage::build_ui(bool match_enabled, double match_tolerance_percent,
                                 double deviation_percent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);

    auto* font_form = new QFormLayout;
    const EngineeringFontStatus status = engineering_font_status_text();
    font_status_ = new QLabel(status.text, this);
    font_status_->setObjectName(QStringLiteral("fontStatusLabel"));
    // Green when the font is loaded, red when it is not.
    font_status_->setStyleSheet(QStringLiteral("color: %1;").arg(status.loaded ? "#0a7a0a" : "#a30a0a"));
    font_status_->setWordWrap(true);
    add_setting_row(font_form, QStringLiteral("界面字体："), font_status_, ENGINEERING_FONT_HELP);
    layout->addLayout(font_form);

    auto* match_group = new QGroupBox(QStringLiteral("匹配"), this);
    auto* match_form = new QFormLayout(match_group);
    chk_enabled_ = new QCheckBox(match_group);
    chk_enabled_->setChecked(match_enabled);
    add_setting_row(match_form, QStringLiteral("启用："), chk_enabled_,
                    QStringLiteral("识别时在框内匹配已入库的符号库模板。"));
    spin_tolerance_ = new PlainDoubleSpinBox(match_group);
    // Range and decimals are set before the value because a Qt double spin box clamps and rounds
    // to whatever limits hold at the time of setValue. Set first, the value would meet the default
    // limits instead.
    spin_tolerance_->setRange(SYMBOL_MATCH_TOLERANCE_PERCENT.low, SYMBOL_MATCH_TOLERANCE_PERCENT.high);
    spin_tolerance_->setSingleStep(1.0);
    spin_tolerance_->setDecimals(1);
    spin_tolerance_->setSuffix(QStringLiteral(" %"));
    spin_tolerance_->setValue(match_tolerance_percent);
    add_setting_row(match_form, QStringLiteral("符号匹配容差（字高）："), spin_tolerance_,
                    QStringLiteral("相对框内最大字高的百分比；无字时用框高。数值越大，越容易匹配到符号。"));
    spin_deviation_ = new PlainDoubleSpinBox(match_group);
    spin_deviation_->setRange(SYMBOL_TEXT_HEIGHT_DEVIATION_PERCENT.low,
                              SYMBOL_TEXT_HEIGHT_DEVIATION_PERCENT.high);
    spin_deviation_->setSingleStep(5.0);
    // Whole percents only: a stored 62.4 is shown, and read back by the getter, as 62.
    spin_deviation_->setDecimals(0);
    spin_deviation_->setSuffix(QStringLiteral(" %"));
    spin_deviation_->setValue(deviation_percent);
    add_setting_row(
        match_form, QStringLiteral("符号尺寸偏差上限："), spin_deviation_,
        QStringLiteral(
            "匹配到的符号取宽、高中较大者与参照字高（有文字取框内最大字高，无文字取框选框高）比较；"
            "误差超过该比例则过滤该匹配。0 表示关闭。"));
    layout->addWidget(match_group);

    auto* list_group = new QGroupBox(QStringLiteral("符号列表"), this);
    auto* list_layout = new QVBoxLayout(list_group);
    // Starts with zero rows, so the loaded_ flag is what tells an empty library apart from one
    // that was never read.
    table_ = new QTableWidget(0, static_cast<int>(HEADERS.size()), list_group);
    table_->setObjectName(QStringLiteral("symbolTable"));
    table_->setHorizontalHeaderLabels(HEADERS);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call for all sections, which would otherwise overwrite it. The folder column
    // then takes the leftover width while the others fit their contents.
    table_->horizontalHeader()->setSectionResizeMode(COL_FOLDER, QHeaderView::Stretch);
    table_->setMinimumHeight(160);
    table_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_, &QTableWidget::customContextMenuRequested, this, &SymbolLibraryPage::show_context_menu);
    // Connected for the life of the page, so cells written by the code, not just typed ones, can
    // also reach on_item_changed, even while append_row is still filling a row.
    connect(table_, &QTableWidget::itemChanged, this, &SymbolLibraryPage::on_item_changed);
    // The returned font is kept because append_row sets it on each text cell it creates; rows must
    // not be added before this.
    table_font_ = apply_engineering_font_to_table(table_, 14);
    list_layout->addWidget(table_, 1);

    auto* footer = new QWidget(list_group);
    footer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* footer_layout = new QVBoxLayout(footer);
    footer_layout->setContentsMargins(0, 8, 0, 0);
    footer_layout->setSpacing(8);
    auto* buttons = new QHBoxLayout;
    // The lambda is used only inside this function, so capturing the local layout and footer by
    // reference is fine. The connection keeps its own copy of the member pointer.
    const auto add_button = [&](const QString& text, void (SymbolLibraryPage::*action)()) {
        auto* button = new QPushButton(text, footer);
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button);
        return button;
    };
    add_button(QStringLiteral("+ 添加样本"), &SymbolLibraryPage::add_sample);
    add_button(QStringLiteral("+ 添加新符号"), &SymbolLibraryPage::add_new_symbol);
    add_button(QStringLiteral("删除选中"), &SymbolLibraryPage::delete_selected);
    add_button(QStringLiteral("打开样本文件夹"), &SymbolLibraryPage::open_sample_folder);
    buttons->addStretch(1);
    footer_layout->addLayout(buttons);
    auto* hint = new QLabel(QString::fromUtf8(LIST_HINT), footer);
    hint->setWordWrap(true);
    footer_layout->addWidget(hint);
    auto* rebuild_row = new QHBoxLayout;
    btn_rebuild_ = new QPushButton(QString::fromUtf8(REBUILD_TEXT), footer);
    connect(btn_rebuild_, &QPushButton::clicked, this, &SymbolLibraryPage::rebuild);
    rebuild_row->addWidget(btn_rebuild_);
    rebuild_row->addStretch(1);
    footer_layout->addLayout(rebuild_row);
    summary_ = new QLabel(footer);
    summary_->setObjectName(QStringLiteral("symbolSummaryLabel"));
    summary_->setWordWrap(true);
    footer_layout->addWidget(summary_);
    list_layout->addWidget(footer);
    layout->addWidget(list_group, 1);
    layout->addStretch(0);
}

// Copies the request before clearing it, so it is delivered once. A second call in a row gets a
// default request: mode "new" and no target.
SymbolCaptureRequest SymbolLibraryPage::take_capture_request() {
    SymbolCaptureRequest request = pending_request_.value_or(SymbolCaptureRequest{});
    pending_request_.reset();
    return request;
}

void SymbolLibraryPage::ensure_loaded() {
    if (!loaded_) {
        reload_from_disk();
    }
}

std::filesystem::path SymbolLibraryPage::library_root() const {
    return symbol_library_dir();
}

void SymbolLibraryPage::reload_from_disk() {
    // Set before reading, so a configuration that can't be read still counts as loaded and
    // ensure_loaded does not read it again.
    loaded_ = true;
    const std::filesystem::path root = library_root();
    std::vector<SymbolConfigEntry> rows;
    try {
        rows = load_library_config(root).symbols;
    } catch (const std::exception&) {
        rows.clear(); // an unreadable configuration shows as an empty library
    }
    // The baseline that apply_before_close compares with to decide on a rebuild. It is held in
    // normalized form, while the table below is filled with the rows as they were read.
    saved_rows_.clear();
    for (const SymbolConfigEntry& row : rows) {
        saved_rows_.push_back(normalize_symbol_entry(row));
    }
    // Must come before fill_table: append_row works out each row's status from built_, and would
    // otherwise use the previous library.
    reload_built();
    fill_table(rows);
    refresh_summary();
}

// Only replaces the copy in memory. Rows already in the table keep their old status until
// refresh_status_columns runs.
void SymbolLibraryPage::reload_built() {
    built_ = load_built_symbols(library_root());
}

void SymbolLibraryPage::refresh_summary() {
    QString summary = q(format_built_summary(library_root()));
    // The starter notice goes on its own line, and only when there is one.
    if (const std::string starter = starter_symbols_notice(); !starter.empty()) {
        summary += QStringLiteral("\n") + q(starter);
    }
    summary_->setText(summary);
}

void SymbolLibraryPage::fill_table(const std::vector<SymbolConfigEntry>& rows) {
    // Drops the old rows and deletes their items, so pointers to earlier cells must not be kept
    // across a refill.
    table_->setRowCount(0);
    for (const SymbolConfigEntry& row : rows) {
        append_row(row);
    }
    // An empty library still offers one row to type into. As long as its output text, folder and
    // name stay empty, collect_symbols skips it and it is never saved.
    if (table_->rowCount() == 0) {
        append_row(SymbolConfigEntry{});
    }
}

void SymbolLibraryPage::append_row(const SymbolConfigEntry& entry) {
    const int row = table_->rowCount();
    table_->insertRow(row);
    auto* check = new QTableWidgetItem;
    // The flags leave out editing, so the cell can be ticked but not typed into.
    check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    check->setCheckState(entry.enabled ? Qt::Checked : Qt::Unchecked);
    table_->setItem(row, COL_ENABLED, check);
    auto* ch = text_item(q(entry.char_), table_font_, true);
    // The match mode has no column of its own. It travels as hidden data on the output text cell,
    // where row_entry reads it back; replacing that item without copying the data would lose the
    // mode.
    ch->setData(Qt::UserRole, q(entry.match_mode));
    table_->setItem(row, COL_CHAR, ch);
    table_->setItem(row, COL_NAME, text_item(q(entry.name), table_font_, true));
    table_->setItem(row, COL_FOLDER, text_item(q(entry.folder), table_font_, true));
    table_->setItem(row, COL_VARIANTS, text_item(QString(), table_font_, false));
    table_->setItem(row, COL_STATUS, text_item(QString(), table_font_, false));
    // Runs last, once the variants and status cells exist, since set_row_status skips cells that
    // are missing.
    set_row_status(row);
}

// Builds the entry from the cells alone, so unsaved edits are included. Missing cells are
// tolerated because a row may be read while it is still being filled: text becomes empty and a
// missing check box counts as enabled.
SymbolConfigEntry SymbolLibraryPage::row_entry(int row) const {
    SymbolConfigEntry entry;
    const auto text_at = [&](int col) {
        const QTableWidgetItem* item = table_->item(row, col);
        return item ? s(item->text().trimmed()) : std::string();
    };
    const QTableWidgetItem* check = table_->item(row, COL_ENABLED);
    entry.enabled = check == nullptr || check->checkState() == Qt::Checked;
    entry.char_ = text_at(COL_CHAR);
    entry.name = text_at(COL_NAME);
    entry.folder = text_at(COL_FOLDER);
    const QTableWidgetItem* ch = table_->item(row, COL_CHAR);
    const QString mode = ch ? ch->data(Qt::UserRole).toString() : QString();
    // No stored mode, as when the cell is missing or its data is empty, means a template row.
    entry.match_mode = mode.isEmpty() ? std::string(MATCH_MODE_TEMPLATE) : s(mode);
    return entry;
}

void SymbolLibraryPage::set_row_status(int row) {
    const SymbolConfigEntry entry = row_entry(row);
    // A template row without its output text or folder has nothing to check on disk
    // yet (an empty folder would name the library root itself).
    const bool unfilled = !is_rule_row(entry) && (entry.char_.empty() || entry.folder.empty());
    const RowStatus status =
        unfilled ? RowStatus{UNFILLED_STATUS_TEXT, 0} : row_status(library_root(), entry, built_);
    QString variants;
    // A rule row shows the word for "rule" whatever its count. For a template row, 3 variants show
    // as "3" and 0 as a dash; an unfilled row has count 0 and so also gets the dash.
    if (is_rule_row(entry)) {
        variants = QStringLiteral("规则");
    } else if (status.variant_count == 0) {
        variants = QStringLiteral("—");
    } else {
        variants = QString::number(status.variant_count);
    }
    if (QTableWidgetItem* item = table_->item(row, COL_VARIANTS)) {
        item->setText(variants);
    }
    if (QTableWidgetItem* item = table_->item(row, COL_STATUS)) {
        item->setText(q(status.status));
    }
}

void SymbolLibraryPage::on_item_changed(QTableWidgetItem* item) {
    // Typing the output text or the folder updates the row's status at once; the
    // status cells themselves change here too and are left alone.
    if (item == nullptr || (item->column() != COL_CHAR && item->column() != COL_FOLDER)) {
        return;
    }
    set_row_status(item->row());
}

void SymbolLibraryPage::refresh_status_columns() {
    for (int row = 0; row < table_->rowCount(); ++row) {
        set_row_status(row);
    }
}

bool SymbolLibraryPage::match_enabled() const {
    return chk_enabled_->isChecked();
}
double SymbolLibraryPage::match_tolerance_percent() const {
    return spin_tolerance_->value();
}
double SymbolLibraryPage::symbol_text_height_deviation_percent() const {
    return spin_deviation_->value();
}

// Positions in the result are not table rows: with three rows and the middle one blank, the third
// row becomes entry 1. A row with any one of the three texts is kept, so half-filled rows are
// included.
std::vector<SymbolConfigEntry> SymbolLibraryPage::collect_symbols() const {
    std::vector<SymbolConfigEntry> rows;
    for (int row = 0; row < table_->rowCount(); ++row) {
        SymbolConfigEntry entry = row_entry(row);
        if (entry.char_.empty() && entry.folder.empty() && entry.name.empty()) {
            continue;
        }
        rows.push_back(std::move(entry));
    }
    return rows;
}

QString SymbolLibraryPage::config_problems() const {
    if (!loaded_) {
        return {};
    }
    std::vector<SymbolConfigEntry> kept;
    for (const SymbolConfigEntry& row : collect_symbols()) {
        SymbolConfigEntry entry = normalize_symbol_entry(row);
        // Tested after normalization. A row with only a name or a folder is left out of the check
        // and so brings no message.
        if (!entry.char_.empty()) {
            kept.push_back(std::move(entry));
        }
    }
    QStringList lines;
    for (const std::string& message : validate_symbols(kept)) {
        lines << q(message);
    }
    return lines.join(QLatin1Char('\n'));
}

void SymbolLibraryPage::save_config() {
    const std::filesystem::path root = library_root();
    std::error_code ignored;
    // The error code overload keeps a failure to create the folder from throwing here.
    std::filesystem::create_directories(root, ignored);
    save_library_config(root, LibraryConfig{collect_symbols()});
}

void SymbolLibraryPage::apply_before_close() {
    // A page that was never loaded has an empty table, and saving it would replace the user's
    // configuration with no symbols.
    if (!loaded_) {
        return;
    }
    // Both lists are taken before saving: the old baseline and the rows as they stand now.
    const std::vector<SymbolConfigEntry> before = saved_rows_;
    const std::vector<SymbolConfigEntry> after = collect_symbols();
    try {
        save_config();
    } catch (const LibraryValidationError& error) {
        // Adds a heading to the validation text for the user. Only this error type is caught;
        // others from the save pass through unchanged.
        throw std::runtime_error(std::string("符号库配置无效：\n") + error.what());
    }
    if (template_output_chars_changed(before, after)) {
        const LibraryOutcome outcome = rebuild_symbol_library(library_root());
        if (!outcome.success) {
            // The configuration is already saved at this point, but saved_rows_ still holds the
            // old baseline, so confirming again sees the same change and retries the rebuild.
            throw std::runtime_error("符号库重建失败：\n" + outcome.message);
        }
        // Order matters: the cache is cleared and built_ reloaded first, because the status
        // columns are computed from built_.
        clear_symbol_library_cache();
        reload_built();
        refresh_status_columns();
        refresh_summary();
    }
    // Reached only when the save and any needed rebuild succeeded. The saved rows become the new
    // baseline, so a second confirmation without edits compares against them.
    saved_rows_.clear();
    for (const SymbolConfigEntry& row : after) {
        saved_rows_.push_back(normalize_symbol_entry(row));
    }
}

} // namespace kestrona
