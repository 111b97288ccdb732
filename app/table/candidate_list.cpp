// CandidateList: the list of found dimensions waiting for review, its buttons and
// its keys.
#include "app/table/candidate_list.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrona {
namespace {

// The amber look of the lines is the style sheet's (QWidget#candidatePanel).
QTableWidgetItem* fixed_item(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// The grid, telling whether a cell editor is open (keys an editor leaves unused
// reach the grid too, and must not act on the lines).
class CandidateGrid : public QTableWidget {
  public:
    using QTableWidget::QTableWidget;
    bool editing() const { return state() == QAbstractItemView::EditingState; }
};

} // namespace

CandidateList::CandidateList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("candidatePanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(4);

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("candidateTitle"));
    layout->addWidget(title_);

    grid_ = new CandidateGrid(0, 4, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("尺寸（待确认）"),
                                      QStringLiteral("区位"), QStringLiteral("类型")});
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    grid_->horizontalHeader()->setSectionResizeMode(COL_TEXT, QHeaderView::Stretch);
    grid_->setColumnWidth(COL_SEQ, 40);
    grid_->setColumnWidth(COL_ZONE, 44);
    grid_->setColumnWidth(COL_KIND, 64);
    grid_->setMinimumHeight(160);
    grid_->installEventFilter(this);
    layout->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    btn_accept_all_ = new QPushButton(QStringLiteral("全部接受"), this);
    btn_accept_all_->setToolTip(QStringLiteral("全部接受 (Ctrl+Enter)"));
    btn_accept_selected_ = new QPushButton(QStringLiteral("接受选中"), this);
    btn_accept_selected_->setToolTip(QStringLiteral("接受选中 (Enter)"));
    btn_delete_ = new QPushButton(QStringLiteral("删除"), this);
    btn_delete_->setToolTip(QStringLiteral("删除选中的候选 (Delete)"));
    btn_reframe_ = new QPushButton(QStringLiteral("重新框选"), this);
    btn_reframe_->setToolTip(QStringLiteral("在页面上重新框出当前项并重新识别（+ / - 放大或缩小框）"));
    btn_discard_ = new QPushButton(QStringLiteral("全部放弃"), this);
    // Two rows: the accepting buttons, then the editing ones.
    auto* edits = new QHBoxLayout;
    edits->setSpacing(4);
    buttons->addWidget(btn_accept_all_);
    buttons->addWidget(btn_accept_selected_);
    for (QPushButton* b : {btn_delete_, btn_reframe_, btn_discard_}) {
        edits->addWidget(b);
    }
    layout->addLayout(buttons);
    layout->addLayout(edits);

    connect(btn_accept_all_, &QPushButton::clicked, this, &CandidateList::accept_all_requested);
    connect(btn_accept_selected_, &QPushButton::clicked, this,
            [this] { emit accept_requested(selected_lines()); });
    connect(btn_delete_, &QPushButton::clicked, this, [this] { emit delete_requested(selected_lines()); });
    connect(btn_discard_, &QPushButton::clicked, this, &CandidateList::discard_requested);
    connect(btn_reframe_, &QPushButton::clicked, this, [this] {
        if (current_line() >= 0) {
            emit reframe_requested(current_line());
        }
    });
    connect(grid_, &QTableWidget::itemChanged, this, &CandidateList::on_item_changed);
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (!updating_) {
            emit current_line_changed(row);
        }
    });
    set_lines({});
}

void CandidateList::set_lines(const std::vector<CandidateLine>& lines, int current) {
    updating_ = true;
    lines_ = lines;
    grid_->clearSelection();
    grid_->setRowCount(static_cast<int>(lines.size()));
    for (int row = 0; row < line_count(); ++row) {
        const CandidateLine& line = lines_[static_cast<size_t>(row)];
        grid_->setItem(row, COL_SEQ, fixed_item(QString::number(line.number)));
        QTableWidgetItem* text = fixed_item(line.text);
        text->setFlags(text->flags() | Qt::ItemIsEditable);
        grid_->setItem(row, COL_TEXT, text);
        grid_->setItem(row, COL_ZONE, fixed_item(line.zone));
        grid_->setItem(row, COL_KIND, fixed_item(line.kind));
    }
    title_->setText(QStringLiteral("识别本页：待确认 %1 项").arg(line_count()));
    title_->setToolTip(
        QStringLiteral("接受后才写入尺寸列表；Enter 接受选中，Ctrl+Enter 全部接受，Delete 删除，F2 修改"));
    for (QPushButton* b : {btn_accept_all_, btn_accept_selected_, btn_delete_, btn_reframe_, btn_discard_}) {
        b->setEnabled(!lines_.empty());
    }
    if (!lines_.empty()) {
        set_current_line(std::clamp(current, 0, line_count() - 1));
    }
    updating_ = false;
}

std::vector<int> CandidateList::selected_lines() const {
    std::vector<int> rows;
    for (const QModelIndex& index : grid_->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CandidateList::select_lines(const std::vector<int>& lines) {
    grid_->clearSelection();
    for (int row : lines) {
        if (row >= 0 && row < line_count()) {
            grid_->selectionModel()->select(grid_->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
}

int CandidateList::current_line() const {
    return grid_->currentRow();
}

bool CandidateList::editing() const {
    return static_cast<const CandidateGrid*>(grid_)->editing();
}

void CandidateList::set_current_line(int line) {
    if (line >= 0 && line < line_count()) {
        grid_->selectionModel()->setCurrentIndex(grid_->model()->index(line, COL_TEXT),
                                                 QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
    }
}

void CandidateList::on_item_changed(QTableWidgetItem* item) {
    if (updating_ || !item || item->column() != COL_TEXT) {
        return;
    }
    const int row = item->row();
    if (row < 0 || row >= line_count()) {
        return;
    }
    const QString text = item->text().trimmed();
    const QString before = lines_[static_cast<size_t>(row)].text;
    if (text.isEmpty() || text == before) {
        updating_ = true;
        item->setText(before);
        updating_ = false;
        return;
    }
    lines_[static_cast<size_t>(row)].text = text;
    emit text_edited(row, text);
}

bool CandidateList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress && !editing()) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & Qt::ControlModifier)) {
            emit accept_all_requested();
            return true;
        }
        if (enter) {
            emit accept_requested(selected_lines());
            return true;
        }
        if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
            emit delete_requested(selected_lines());
            return true;
        }
        const bool grow = key->key() == Qt::Key_Plus || key->key() == Qt::Key_Equal;
        if ((grow || key->key() == Qt::Key_Minus) && current_line() >= 0) {
            emit resize_requested(current_line(), grow ? RESIZE_STEP : 1.0 / RESIZE_STEP);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrona
