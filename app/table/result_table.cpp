// ResultTable: panel layout, grid rebuild, selection, editing, deleting, the
// context menu, the footer layout and the toast. Row operations are in
// result_table_rows.cpp, the inspection columns in result_table_check_columns.cpp,
// the undo operations in table_undo.cpp.
#include "app/table/result_table.h"

#include "app/widgets/engineering_font.h"
#include "app/widgets/feedback.h"

#include <QBoxLayout>
#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QFontMetrics>
#include <QPixmap>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <set>

namespace kestrona {

namespace {

const QColor PADDING_TEXT_COLOR(160, 160, 160);
const int FOOTER_MARGIN_H = 8;
const int FOOTER_MARGIN_V = 6;
const int FOOTER_SPACING = 6;
const int VERTICAL_BUTTON_SPACING = 4;

QPushButton* make_footer_button(QWidget* parent, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("panelFooterButton"));
    button->setFixedHeight(ResultTable::FOOTER_BUTTON_HEIGHT);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

ResultTable::ResultTable(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("resultPanel"));
    setAttribute(Qt::WA_StyledBackground, true);
    build_ui();
    update_header();
}

void ResultTable::build_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(build_header());
    layout->addWidget(build_tolerance_bar());

    hint_ = new QLabel(QStringLiteral("在 PDF 上框选以添加尺寸"), this);
    hint_->setObjectName(QStringLiteral("panelHint"));
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    layout->addWidget(hint_);

    grid_ = new QTableWidget(0, 3, this);
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("序号"), QStringLiteral("输出内容"), QStringLiteral("区位")});
    grid_->setAlternatingRowColors(true);
    grid_->verticalHeader()->setVisible(false);
    grid_->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT);
    grid_->verticalHeader()->setMinimumSectionSize(ROW_HEIGHT);
    grid_->setShowGrid(false);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    grid_->setWordWrap(false);
    grid_->setTextElideMode(Qt::ElideRight);
    QHeaderView* header = grid_->horizontalHeader();
    header->setSectionResizeMode(COL_SEQ, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(COL_TEXT, QHeaderView::Stretch);
    header->setSectionResizeMode(COL_ZONE, QHeaderView::ResizeToContents);
    header->setHighlightSections(false);
    grid_->horizontalHeaderItem(COL_SEQ)->setTextAlignment(Qt::AlignCenter);
    cell_font_ = apply_engineering_font_to_table(grid_, FONT_PX);
    grid_->installEventFilter(this);
    connect(grid_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this] { cell_editor_open_ = false; });
    layout->addWidget(grid_, 1);

    connect(grid_, &QTableWidget::cellDoubleClicked, this, &ResultTable::on_cell_double_clicked);
    connect(grid_, &QTableWidget::itemChanged, this, &ResultTable::on_item_changed);
    connect(grid_, &QTableWidget::itemSelectionChanged, this, &ResultTable::on_selection_changed);
    connect(grid_, &QTableWidget::customContextMenuRequested, this, &ResultTable::on_context_menu);

    layout->addWidget(build_footer());

    toast_timer_ = new QTimer(this);
    toast_timer_->setSingleShot(true);
    toast_timer_->setTimerType(Qt::PreciseTimer); // a coarse timer may end a toast 5 % early
    connect(toast_timer_, &QTimer::timeout, toast_, &QLabel::hide);
}

QWidget* ResultTable::build_header() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 8, 10, 6);
    title_ = new QLabel(QStringLiteral("尺寸列表"), header);
    title_->setObjectName(QStringLiteral("panelTitle"));
    count_ = new QLabel(QStringLiteral("0 条"), header);
    count_->setObjectName(QStringLiteral("panelCount"));
    count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(title_);
    row->addStretch(1);
    row->addWidget(count_);
    return header;
}

QWidget* ResultTable::build_footer() {
    footer_ = new QWidget(this);
    footer_->setObjectName(QStringLiteral("panelFooter"));
    footer_->setAttribute(Qt::WA_StyledBackground, true);
    auto* column = new QVBoxLayout(footer_);
    column->setContentsMargins(FOOTER_MARGIN_H, FOOTER_MARGIN_V, FOOTER_MARGIN_H, FOOTER_MARGIN_V);
    column->setSpacing(FOOTER_SPACING);

    toast_ = new QLabel(footer_);
    toast_->setObjectName(QStringLiteral("panelToast"));
    toast_->setWordWrap(true);
    toast_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    toast_->hide();
    column->addWidget(toast_);

    btn_copy_dims_ = make_footer_button(footer_, QStringLiteral("复制尺寸"));
    btn_copy_zones_ = make_footer_button(footer_, QStringLiteral("复制区位"));
    btn_export_ = make_footer_button(footer_, QStringLiteral("导出 Excel"));
    connect(btn_copy_dims_, &QPushButton::clicked, this, &ResultTable::copy_dimensions_requested);
    connect(btn_copy_zones_, &QPushButton::clicked, this, &ResultTable::copy_zones_requested);
    connect(btn_export_, &QPushButton::clicked, this, &ResultTable::export_dimensions_requested);

    buttons_layout_ = new QBoxLayout(QBoxLayout::LeftToRight);
    column->addLayout(buttons_layout_);
    footer_vertical_ = true; // forces the first layout below
    update_footer_layout();
    return footer_;
}

// ---- rebuild -------------------------------------------------------------------

void ResultTable::recompute_serials() {
    serials_.clear();
    int next = 1;
    for (int row = 0; row < row_count(); ++row) {
        if (!is_blank_text(slots_[static_cast<size_t>(row)].entry.text)) {
            serials_[row] = next++;
        }
    }
}

void ResultTable::rebuild() {
    recompute_serials();
    updating_ = true;
    grid_->setRowCount(0);
    grid_->setRowCount(row_count());
    for (int row = 0; row < row_count(); ++row) {
        fill_grid_row(row);
    }
    updating_ = false;
    update_header();
}

namespace {

// A small rounded tag with the words 图像识别, drawn once.
const QPixmap& image_reading_badge() {
    static const QPixmap badge = [] {
        QFont font;
        font.setPixelSize(10);
        const QFontMetrics metrics(font);
        const QString words = QStringLiteral("图像识别");
        const QSize size(metrics.horizontalAdvance(words) + 8, metrics.height() + 2);
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 237, 213));
        painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter.setPen(QColor(194, 65, 12));
        painter.setFont(font);
        painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, words);
        return pixmap;
    }();
    return badge;
}

} // namespace

void ResultTable::show_reading_source(QTableWidgetItem& item, const DimEntry& entry) {
    if (entry.source == "ocr") {
        item.setData(Qt::DecorationRole, image_reading_badge());
        item.setToolTip(QStringLiteral("图像识别：框内没有文字层，文字是从图像中识别的，请仔细核对"));
    } else {
        item.setData(Qt::DecorationRole, QVariant());
        item.setToolTip(QString());
    }
}

void ResultTable::fill_grid_row(int row) {
    const EntrySlot& slot = slots_[static_cast<size_t>(row)];
    const auto serial = serial_at(row);
    auto* seq = new QTableWidgetItem(serial ? QString::number(*serial) : QString());
    seq->setTextAlignment(Qt::AlignCenter);
    auto* text = new QTableWidgetItem(QString::fromStdString(slot.entry.text));
    auto* zone = new QTableWidgetItem(QString::fromStdString(zone_display(slot.entry)));
    for (QTableWidgetItem* item : {seq, text, zone}) {
        item->setFont(cell_font_);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        if (slot.is_padding()) {
            item->setForeground(PADDING_TEXT_COLOR);
        }
    }
    show_reading_source(*text, slot.entry);
    grid_->setItem(row, COL_SEQ, seq);
    grid_->setItem(row, COL_TEXT, text);
    grid_->setItem(row, COL_ZONE, zone);
    if (inspection_columns_) {
        fill_inspection_cells(row);
    }
    grid_->setRowHeight(row, ROW_HEIGHT);
}

void ResultTable::update_header() {
    const auto valid = entries().size();
    count_->setText(QString::number(valid) + QStringLiteral(" 条"));
    hint_->setVisible(valid == 0);
}

// ---- selection -----------------------------------------------------------------

std::vector<int> ResultTable::selected_rows() const {
    std::set<int> rows;
    for (const QModelIndex& index : grid_->selectionModel()->selectedRows()) {
        rows.insert(index.row());
    }
    return {rows.begin(), rows.end()};
}

void ResultTable::select_rows(const std::vector<int>& rows, bool scroll) {
    std::set<int> wanted;
    for (int row : rows) {
        if (valid_row(row)) {
            wanted.insert(row);
        }
    }
    const QSignalBlocker blocker(grid_);
    QItemSelection selection;
    for (int row : wanted) {
        selection.select(grid_->model()->index(row, 0), grid_->model()->index(row, grid_->columnCount() - 1));
    }
    grid_->selectionModel()->select(selection,
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!wanted.empty()) {
        grid_->selectionModel()->setCurrentIndex(grid_->model()->index(*wanted.begin(), COL_TEXT),
                                                 QItemSelectionModel::NoUpdate);
        if (scroll) {
            scroll_to_row(*wanted.begin());
        }
    }
}

void ResultTable::on_selection_changed() {
    if (updating_) {
        return;
    }
    const std::vector<int> rows = selected_rows();
    if (rows.empty()) {
        return;
    }
    for (int row : rows) {
        const DimEntry& entry = slots_[static_cast<size_t>(row)].entry;
        if (!is_blank_text(entry.text) && entry.has_bbox()) {
            emit entry_selected(row);
            return;
        }
    }
    emit entry_selected(rows.front());
}

// ---- deleting ------------------------------------------------------------------

void ResultTable::delete_selected_rows() {
    request_delete_selected();
}

void ResultTable::request_delete_selected() {
    std::vector<int> rows;
    for (int row : selected_rows()) {
        const EntrySlot& slot = slots_[static_cast<size_t>(row)];
        if (slot.is_padding() && is_blank_text(slot.entry.text)) {
            continue;
        }
        rows.push_back(row);
    }
    if (!rows.empty()) {
        emit entry_deleted(rows);
    }
}

bool ResultTable::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool delete_key = key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace;
        if (delete_key && !cell_editor_open_) {
            request_delete_selected();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- editing -------------------------------------------------------------------

bool ResultTable::editable_row(int row) const {
    if (!valid_row(row)) {
        return false;
    }
    const EntrySlot& slot = slots_[static_cast<size_t>(row)];
    return !(slot.is_padding() && is_blank_text(slot.entry.text));
}

void ResultTable::on_cell_double_clicked(int row, int column) {
    if (column == COL_TEXT && editable_row(row)) {
        open_cell_editor(row, COL_TEXT);
    } else if (inspection_columns_ && column == COL_MEASURED && measured_editable_row(row)) {
        open_cell_editor(row, COL_MEASURED);
    }
}

void ResultTable::open_cell_editor(int row, int column) {
    emit entry_edit_begin(row);
    // The owner may have finished a pending box and so changed the rows.
    const bool still_editable = column == COL_TEXT ? editable_row(row) : measured_editable_row(row);
    if (!still_editable) {
        return;
    }
    QTableWidgetItem* item = grid_->item(row, column);
    if (item == nullptr) {
        return;
    }
    updating_ = true;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    updating_ = false;
    cell_editor_open_ = true;
    grid_->editItem(item);
}

void ResultTable::set_cell_text(int row, const QString& text) {
    if (QTableWidgetItem* item = grid_->item(row, COL_TEXT)) {
        updating_ = true;
        item->setText(text);
        updating_ = false;
    }
}

void ResultTable::on_item_changed(QTableWidgetItem* item) {
    if (updating_ || item == nullptr) {
        return;
    }
    const int column = item->column();
    const bool measured = inspection_columns_ && column == COL_MEASURED;
    if (column != COL_TEXT && !measured) {
        return;
    }
    // The cell editor is still committing: finish once it has closed, so that
    // rebuilding the grid or showing a message box cannot pull it away.
    const int row = item->row();
    const QString text = item->text();
    QTimer::singleShot(0, this, [this, row, text, measured] {
        if (measured) {
            finish_measured_edit(row, text);
        } else {
            finish_cell_edit(row, text);
        }
    });
}

void ResultTable::finish_cell_edit(int row, const QString& cell_text) {
    if (!valid_row(row)) {
        return;
    }
    if (QTableWidgetItem* item = grid_->item(row, COL_TEXT)) {
        updating_ = true;
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        updating_ = false;
    }
    const QString new_text = cell_text.trimmed();
    EntrySlot& slot = slots_[static_cast<size_t>(row)];
    const QString previous = QString::fromStdString(slot.entry.text);
    if (new_text.isEmpty()) {
        set_cell_text(row, previous);
        modal_warning(this, QStringLiteral("提示"), QStringLiteral("输出内容不能为空"));
        return;
    }
    if (new_text == previous) {
        set_cell_text(row, previous);
        return;
    }
    slot.entry.text = new_text.toStdString();
    if (!slot.is_data()) {
        slot.kind = SlotKind::Data;
        restore_padding();
    }
    rebuild();
    emit entry_text_changed(row, new_text);
}

// ---- context menu --------------------------------------------------------------

void ResultTable::on_context_menu(const QPoint& pos) {
    int reference = grid_->rowAt(pos.y());
    if (reference < 0) {
        reference = std::max(0, row_count() - padding_count_);
    }
    const std::vector<int> selected = selected_rows();

    QMenu menu(this);
    QAction* insert_above = menu.addAction(QStringLiteral("在上方插入空行"));
    QAction* insert_below = menu.addAction(QStringLiteral("在下方插入空行"));
    menu.addSeparator();
    QAction* locate = menu.addAction(QStringLiteral("定位尺寸"));
    QAction* remove = menu.addAction(QStringLiteral("删除选中行"));
    locate->setEnabled(selected.size() == 1 &&
                       slots_[static_cast<size_t>(selected.front())].entry.has_bbox());
    remove->setEnabled(!selected.empty());

    QAction* chosen = menu.exec(grid_->viewport()->mapToGlobal(pos));
    if (chosen == insert_above) {
        insert_empty_row(reference);
    } else if (chosen == insert_below) {
        insert_empty_row(reference + 1);
    } else if (chosen == locate) {
        emit entry_locate_requested(selected.front());
    } else if (chosen == remove) {
        request_delete_selected();
    }
}

// ---- footer and toast ----------------------------------------------------------

void ResultTable::set_export_enabled(bool enabled) {
    btn_export_->setEnabled(enabled);
}

void ResultTable::update_footer_layout() {
    const std::vector<QPushButton*> buttons{btn_copy_dims_, btn_copy_zones_, btn_export_};
    int needed = 2 * FOOTER_MARGIN_H + FOOTER_SPACING * static_cast<int>(buttons.size() - 1);
    for (QPushButton* button : buttons) {
        needed += button->sizeHint().width();
    }
    const bool vertical = width() < needed;
    if (vertical == footer_vertical_ && buttons_layout_->count() > 0) {
        return;
    }
    footer_vertical_ = vertical;
    while (buttons_layout_->count() > 0) {
        delete buttons_layout_->takeAt(0);
    }
    const int button_count = static_cast<int>(buttons.size());
    if (vertical) {
        buttons_layout_->setDirection(QBoxLayout::TopToBottom);
        buttons_layout_->setSpacing(VERTICAL_BUTTON_SPACING);
        for (QPushButton* button : buttons) {
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            buttons_layout_->addWidget(button);
        }
        footer_->setMinimumHeight(FOOTER_BUTTON_HEIGHT * button_count + 2 * FOOTER_MARGIN_H +
                                  2 * VERTICAL_BUTTON_SPACING);
    } else {
        buttons_layout_->setDirection(QBoxLayout::LeftToRight);
        buttons_layout_->setSpacing(FOOTER_SPACING);
        buttons_layout_->addStretch(1);
        for (QPushButton* button : buttons) {
            button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            buttons_layout_->addWidget(button);
        }
        footer_->setMinimumHeight(FOOTER_BUTTON_HEIGHT + 2 * FOOTER_MARGIN_V);
    }
}

void ResultTable::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    update_footer_layout();
}

void ResultTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update_footer_layout();
}

void ResultTable::show_toast(const QString& message, const QString& kind, int duration_ms) {
    toast_->setText(message);
    toast_->setProperty("toastKind", kind);
    toast_->style()->unpolish(toast_);
    toast_->style()->polish(toast_);
    toast_->show();
    toast_timer_->start(std::max(MIN_TOAST_MS, duration_ms));
}

} // namespace kestrona
