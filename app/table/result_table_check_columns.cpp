// ResultTable: the optional check columns (名义值, 上限, 下限, 实测值, 判定),
// editing the measured values in place, and the bar under the header that chooses
// the drawing's general tolerance class or takes the one found in its notes.
#include "app/table/result_table.h"

#include "core/inspection/characteristic.h"
#include "core/inspection/verdict.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>

namespace kestrona {

namespace {

// Only a pass or a fail is coloured; fill_inspection_cells leaves any other verdict in the default
// text colour.
const QColor PASS_COLOR(26, 127, 55);
const QColor FAIL_COLOR(200, 35, 35);
constexpr int NUMBER_DECIMALS = 6;
constexpr int INSPECTION_TEXT_WIDTH = 130;

QString utf8(const std::string& text) {
    return QString::fromStdString(text);
}

// The classes the bar offers after "无": f, m, c and v of the ISO designation, then
// the same four of the GB/T one.
std::vector<GeneralTolerance> offered_classes() {
    // Only the standard and the linear class are set, so a class that differs in another field
    // matches none of these eight and needs the extra combo item made in
    // show_general_tolerance_choice.
    std::vector<GeneralTolerance> classes;
    for (GeneralStandard standard : {GeneralStandard::Iso2768, GeneralStandard::GbT1804}) {
        for (char linear : {'f', 'm', 'c', 'v'}) {
            GeneralTolerance tolerance;
            tolerance.standard = standard;
            tolerance.linear_class = linear;
            classes.push_back(tolerance);
        }
    }
    return classes;
}

// The caller passes the new item to the grid, which then owns it. The flags leave out
// ItemIsEditable, so a freshly filled cell is read-only.
QTableWidgetItem* inspection_item(const QString& text, const QFont& font, Qt::Alignment alignment) {
    auto* item = new QTableWidgetItem(text);
    item->setFont(font);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setTextAlignment(alignment);
    return item;
}

} // namespace

QString ResultTable::short_number(double value) {
    // Fixed notation with six decimals guarantees a decimal point, which stops the loop below from
    // eating zeros of the whole part: 10 becomes "10.000000", then "10.", then "10".
    QString text = QString::number(value, 'f', NUMBER_DECIMALS);
    while (text.endsWith(QLatin1Char('0'))) {
        text.chop(1);
    }
    if (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    // A tiny negative value rounds to "-0.000000" and is cut down to "-0"; the sign is dropped so
    // that the cell shows a plain zero.
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

// ---- the bar -------------------------------------------------------------------

QWidget* ResultTable::build_tolerance_bar() {
    tolerance_bar_ = new QWidget(this);
    tolerance_bar_->setObjectName(QStringLiteral("toleranceBar"));
    auto* column = new QVBoxLayout(tolerance_bar_);
    column->setContentsMargins(10, 0, 10, 6);
    column->setSpacing(4);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* label = new QLabel(QStringLiteral("未注公差等级"), tolerance_bar_);
    label->setObjectName(QStringLiteral("toleranceLabel"));
    tolerance_combo_ = new QComboBox(tolerance_bar_);
    tolerance_combo_->setObjectName(QStringLiteral("toleranceCombo"));
    tolerance_combo_->addItem(QStringLiteral("无"), QString());
    for (const GeneralTolerance& tolerance : offered_classes()) {
        const QString name = utf8(general_tolerance_name(tolerance));
        // The name is stored as item data as well as shown, because on_tolerance_activated parses
        // the data and show_general_tolerance_choice searches by it.
        tolerance_combo_->addItem(name, name);
    }
    row->addWidget(label);
    row->addWidget(tolerance_combo_, 1);
    column->addLayout(row);

    btn_suggestion_ = new QPushButton(tolerance_bar_);
    btn_suggestion_->setObjectName(QStringLiteral("toleranceSuggestion"));
    btn_suggestion_->setCursor(Qt::PointingHandCursor);
    btn_suggestion_->setToolTip(QStringLiteral("图纸注释中找到的未注公差等级；点击后采用"));
    btn_suggestion_->hide();
    column->addWidget(btn_suggestion_);

    // QComboBox::activated fires for a choice by the user and not for setCurrentIndex, so setting
    // the class from code does not come back as a choice.
    connect(tolerance_combo_, &QComboBox::activated, this, &ResultTable::on_tolerance_activated);
    connect(btn_suggestion_, &QPushButton::clicked, this, &ResultTable::on_suggestion_clicked);
    tolerance_bar_->hide();
    return tolerance_bar_;
}

// Shows the current class in the combo; a class outside the offered list (such as
// "ISO 2768-mK" taken from the drawing) gets an item of its own at the end.
void ResultTable::show_general_tolerance_choice() {
    // "无" and the eight offered classes take indices 0 to 8; an item at index 9 or above is an
    // extra one.
    const int fixed = 1 + static_cast<int>(offered_classes().size());
    const QString name = utf8(general_tolerance_name(general_));
    const QSignalBlocker blocker(tolerance_combo_);
    int index = tolerance_combo_->findData(name);
    // Extra items are cleared before a new one is added, so at most one exists at a time. When the
    // class is among the fixed items this branch is skipped, and an earlier extra item stays in
    // the list for the user to pick again.
    if (index < 0 || index >= fixed) {
        while (tolerance_combo_->count() > fixed) {
            tolerance_combo_->removeItem(tolerance_combo_->count() - 1);
        }
        index = tolerance_combo_->findData(name);
        if (index < 0) {
            tolerance_combo_->addItem(name, name);
            index = tolerance_combo_->count() - 1;
        }
    }
    tolerance_combo_->setCurrentIndex(index);
}

// Both setters call this, since a change of the class or of the suggestion can start or end the
// offer.
void ResultTable::update_suggestion_button() {
    const bool offer = suggestion_.has_value() && !(*suggestion_ == general_);
    if (offer) {
        btn_suggestion_->setText(QStringLiteral("采用图纸标注：") +
                                 utf8(general_tolerance_name(*suggestion_)));
    }
    btn_suggestion_->setVisible(offer);
}

void ResultTable::on_tolerance_activated(int index) {
    const std::string name = tolerance_combo_->itemData(index).toString().toStdString();
    // Data that does not parse counts as the default GeneralTolerance, the same value general_
    // starts with.
    const GeneralTolerance chosen = parse_general_tolerance(name).value_or(GeneralTolerance{});
    // activated also fires when the current item is picked again; that must not refill the cells
    // or report a change.
    if (chosen == general_) {
        return;
    }
    // The class is stored before the signal goes out, so a handler that reads general_tolerance()
    // already gets the new one.
    set_general_tolerance(chosen);
    emit general_tolerance_chosen(utf8(general_tolerance_name(general_)));
}

void ResultTable::on_suggestion_clicked() {
    if (!suggestion_) {
        return;
    }
    set_general_tolerance(*suggestion_);
    emit general_tolerance_chosen(utf8(general_tolerance_name(general_)));
}

// ---- settings ------------------------------------------------------------------

void ResultTable::set_inspection_columns(bool on) {
    // Without this return, switching on twice would reset a text column width the user has
    // dragged.
    if (on == inspection_columns_) {
        return;
    }
    inspection_columns_ = on;
    // The columns must exist before fill_inspection_cells puts items in them. Switching off needs
    // no clearing, as lowering the column count deletes those cells.
    apply_inspection_header();
    tolerance_bar_->setVisible(on);
    if (on) {
        for (int row = 0; row < row_count(); ++row) {
            fill_inspection_cells(row);
        }
    }
}

void ResultTable::apply_inspection_header() {
    // The previous value is put back at the end instead of false, so a call made during an outer
    // update does not clear the flag too early.
    const bool was = updating_;
    updating_ = true;
    grid_->setColumnCount(inspection_columns_ ? INSPECTION_COLUMN_COUNT : BASE_COLUMN_COUNT);
    // With eight columns the text keeps a usable width of its own (the user may drag
    // it) and the verdict takes what is left; a narrow panel scrolls sideways.
    QHeaderView* header = grid_->horizontalHeader();
    header->setStretchLastSection(inspection_columns_);
    // The resize mode has to change before the width is set below, because a section in Stretch
    // mode ignores an explicit width.
    header->setSectionResizeMode(COL_TEXT,
                                 inspection_columns_ ? QHeaderView::Interactive : QHeaderView::Stretch);
    if (inspection_columns_) {
        grid_->setColumnWidth(COL_TEXT, INSPECTION_TEXT_WIDTH);
        const std::array<QString, 5> labels{QStringLiteral("名义值"), QStringLiteral("上限"),
                                            QStringLiteral("下限"), QStringLiteral("实测值"),
                                            QStringLiteral("判定")};
        // Label i belongs to column COL_NOMINAL + i, so 0 to 4 map to columns 3 to 7; the labels
        // must keep the order of the COL_ constants. They are made anew each time because removing
        // the columns also removed their header items.
        for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
            const int column = COL_NOMINAL + i;
            grid_->setHorizontalHeaderItem(column, new QTableWidgetItem(labels[static_cast<size_t>(i)]));
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
    }
    updating_ = was;
}

void ResultTable::set_general_tolerance(const GeneralTolerance& tolerance) {
    general_ = tolerance;
    // The class kept for the whole table never carries an angle leg, whatever the caller passes
    // in.
    general_.angle_leg_mm.reset();
    show_general_tolerance_choice();
    update_suggestion_button();
    // The limits may depend on the class, so each row is worked out again. With the columns off
    // nothing is lost: set_inspection_columns fills them from general_ when they return.
    if (inspection_columns_) {
        for (int row = 0; row < row_count(); ++row) {
            fill_inspection_cells(row);
        }
    }
}

void ResultTable::set_general_tolerance_suggestion(const std::optional<GeneralTolerance>& suggestion) {
    suggestion_ = suggestion;
    update_suggestion_button();
}

// ---- cells ---------------------------------------------------------------------

void ResultTable::fill_inspection_cells(int row) {
    if (!inspection_columns_ || !valid_row(row)) {
        return;
    }
    const EntrySlot& slot = slots_[static_cast<size_t>(row)];
    QString nominal;
    QString upper;
    QString lower;
    QString measured;
    QString verdict;
    std::optional<QColor> verdict_color;
    // Padding and blank rows skip the parsing but still get five empty cells, which wipes whatever
    // the row showed before.
    if (!slot.is_padding() && !is_blank_text(slot.entry.text)) {
        // The nominal and the limits are not stored in the entry; they are read from the text on
        // each call, so this must run again after a change of the text, the measured values or the
        // class.
        const Characteristic characteristic = parse_characteristic(slot.entry.text, general_);
        const auto number = [](const std::optional<double>& value) {
            // A missing number gives an empty cell, so that it cannot be mistaken for a real 0.
            return value ? short_number(*value) : QString();
        };
        nominal = number(characteristic.nominal);
        upper = number(characteristic.upper);
        lower = number(characteristic.lower);
        measured = utf8(slot.entry.measured);
        const Verdict judged = judge_measured(characteristic, slot.entry.measured);
        verdict = utf8(verdict_text(judged, characteristic, slot.entry.measured));
        if (judged == Verdict::Pass) {
            verdict_color = PASS_COLOR;
        } else if (judged == Verdict::Fail) {
            verdict_color = FAIL_COLOR;
        }
    }
    const Qt::Alignment numeric = Qt::AlignRight | Qt::AlignVCenter;
    const bool was = updating_;
    updating_ = true;
    // setItem deletes the item it replaces, so a pointer to one of these cells must not be kept
    // across this call.
    grid_->setItem(row, COL_NOMINAL, inspection_item(nominal, cell_font_, numeric));
    grid_->setItem(row, COL_UPPER, inspection_item(upper, cell_font_, numeric));
    grid_->setItem(row, COL_LOWER, inspection_item(lower, cell_font_, numeric));
    grid_->setItem(row, COL_MEASURED,
                   inspection_item(measured, cell_font_, Qt::AlignLeft | Qt::AlignVCenter));
    auto* judged = inspection_item(verdict, cell_font_, Qt::AlignCenter);
    if (verdict_color) {
        judged->setForeground(*verdict_color);
    }
    grid_->setItem(row, COL_VERDICT, judged);
    updating_ = was;
}

// ---- editing the measured values -------------------------------------------------

bool ResultTable::measured_editable_row(int row) const {
    if (!valid_row(row)) {
        return false;
    }
    const EntrySlot& slot = slots_[static_cast<size_t>(row)];
    // This is the condition entries() uses, so values can be typed only on rows that it returns.
    // An inserted row qualifies once promote_row_to_data has made it a data row.
    return slot.is_data() && is_persistable_text(slot.entry.text);
}

void ResultTable::finish_measured_edit(int row, const QString& cell_text) {
    if (!valid_row(row)) {
        return;
    }
    const QString value = cell_text.trimmed();
    EntrySlot& slot = slots_[static_cast<size_t>(row)];
    // The comparison uses the trimmed text: with "10.02" stored, typing " 10.02 " changes nothing
    // and emits nothing, but the cell is still redrawn.
    const bool accepted = value != utf8(slot.entry.measured) && measured_editable_row(row);
    if (accepted) {
        slot.entry.measured = value.toStdString();
    }
    // Refilling also drops the editable flag and shows the trimmed text.
    fill_inspection_cells(row);
    // The signal comes last, when entry and cell agree. The slot reference is not used afterwards,
    // so a handler may change the rows.
    if (accepted) {
        emit entry_measured_changed(row, value);
    }
}

} // namespace kestrona
