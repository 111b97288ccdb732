// SettingsDialog: the four form tabs (常规, 框选识别, 表格, 导出) built from the working
// copy, and writing the fields back into it on OK.
#include "app/settings_dialog/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include <string_view>

#include "app/widgets/settings_form_widgets.h"
#include "app/library_page/symbol_library_page.h"
#include "core/common/program_folders.h"
#include "core/settings/recognition_mode.h"
#include "core/settings/sheet_numbering.h"

namespace kestrona {
namespace {

// Builds four of the dialog's tabs from settings_ and copies their fields back on OK. The helpers
// at the top set up single fields; choice lists keep the stored key as item data beside the
// visible label, so the write-back reads keys and not display text. The build methods leave their
// fields in member pointers, apart from one check box that is found again by object name.
// write_fields_into uses those pointers unchecked, so all the tabs must be built before it runs.
// The symbol matching values come from the symbol page instead.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Passing the page to the constructor installs the layout on it and makes the page its owner, so
// callers just add their groups.
QVBoxLayout* page_layout(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    return layout;
}

// Word wrap keeps a long hint from forcing the tab wider; the object name is there for style rules
// to match.
QLabel* hint_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setObjectName(QStringLiteral("settingsHint"));
    return label;
}

// Shows each label with its key as item data and selects the entry whose key equals current. A key
// that is not in the list makes findData return -1, so the first entry is selected, and its key is
// what OK then stores.
template <size_t N>
QComboBox* choice_combo(const std::array<ChoiceLabel, N>& labels, const std::string& current,
                        QWidget* parent) {
    auto* combo = new QComboBox(parent);
    for (const ChoiceLabel& choice : labels) {
        combo->addItem(q(choice.label), q(choice.key));
    }
    const int index = combo->findData(QString::fromStdString(current));
    combo->setCurrentIndex(index >= 0 ? index : 0);
    return combo;
}

// The order matters: decimals and range come before the value, since setValue rounds to the
// decimals and clamps to the range. Under Qt's default limits of 0 to 99.99, a stored 150 set
// first would be cut to 99.99. A stored value outside low and high is shown, and later saved, at
// the nearer limit.
PlainDoubleSpinBox* decimal_field(double low, double high, double step, int decimals, const QString& suffix,
                                  double value, QWidget* parent) {
    auto* spin = new PlainDoubleSpinBox(parent);
    spin->setDecimals(decimals);
    spin->setRange(low, high);
    spin->setSingleStep(step);
    spin->setSuffix(suffix);
    spin->setValue(value);
    return spin;
}

// As in decimal_field, the range precedes the value: Qt's default maximum of 99 would cut a width
// of 720 to 99. The step affects the arrows and the wheel, not typed numbers.
PlainSpinBox* integer_field(int low, int high, int step, const QString& suffix, int value, QWidget* parent) {
    auto* spin = new PlainSpinBox(parent);
    spin->setRange(low, high);
    spin->setSingleStep(step);
    spin->setSuffix(suffix);
    spin->setValue(value);
    return spin;
}

// Multi-line field: wraps at its width, Tab moves the focus on, four lines high.
QPlainTextEdit* multi_line_field(const QString& text, const QString& placeholder, QWidget* parent) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setPlainText(text);
    edit->setPlaceholderText(placeholder);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit->setTabChangesFocus(true);
    // Four lines plus 12 pixels: a line spacing of 16 gives 4 * 16 + 12 = 76. The height is fixed,
    // so longer text scrolls inside the field.
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 4 + 12);
    return edit;
}

QLineEdit* line_field(const QString& text, const QString& placeholder, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    // The placeholder is visible while the field is empty and is not part of text(), so an emptied
    // field reads back as an empty string.
    edit->setPlaceholderText(placeholder);
    return edit;
}

// Line breaks come back as "\n". Both uses in write_fields_into pass the text through a store
// function before it reaches the settings.
QString plain_text(const QPlainTextEdit* edit) {
    return edit->toPlainText();
}

const char* const RECOGNITION_MODE_HELP =
    "标准：只按基本规则读取框内文字与符号。增强：在基本规则之上合并同一尺寸的各种写法（如直径符号、叠放公差、"
    "单位与说明词），并在符号库缺少时使用内置的常用符号；多数图纸读得更完整。";

} // namespace

// Builds the tab for start-up, PDF display and frame shrinking. The page is created without a
// parent; addTab in the constructor takes it over, and with it the groups and fields below it.
QWidget* SettingsDialog::build_general_tab() {
    auto* page = new QWidget;
    QVBoxLayout* layout = page_layout(page);

    auto* start = new QGroupBox(QStringLiteral("启动"), page);
    auto* start_layout = new QVBoxLayout(start);
    chk_start_maximized_ = new QCheckBox(QStringLiteral("启动时最大化窗口（保留标题栏与任务栏）"), start);
    chk_start_maximized_->setChecked(settings_.start_maximized);
    start_layout->addWidget(chk_start_maximized_);
    start_layout->addWidget(hint_label(QStringLiteral("修改后下次启动应用时生效。"), start));
    layout->addWidget(start);

    auto* display = new QGroupBox(QStringLiteral("PDF 显示"), page);
    auto* display_form = new QFormLayout(display);
    // Selected by the stored key, so the labels can be reworded or reordered without changing what
    // is saved.
    combo_clarity_ = choice_combo(CLARITY_LABELS, settings_.clarity, display);
    display_form->addRow(QStringLiteral("清晰度："), combo_clarity_);
    chk_smooth_pixmap_ = new QCheckBox(QStringLiteral("平滑缩放位图（关闭通常更锐、略多锯齿）"), display);
    chk_smooth_pixmap_->setChecked(settings_.smooth_pixmap);
    display_form->addRow(chk_smooth_pixmap_);
    display_form->addRow(
        hint_label(QStringLiteral("清晰度越高锯齿越少，但放大后重绘更慢、占内存更多。"), display));
    layout->addWidget(display);

    auto* shrink = new QGroupBox(QStringLiteral("识别框线"), page);
    auto* shrink_form = new QFormLayout(shrink);
    chk_shrink_bbox_ = new QCheckBox(QStringLiteral("识别成功后收紧框线（确认时保存）"), shrink);
    chk_shrink_bbox_->setChecked(settings_.shrink_bbox_after_recognition);
    shrink_form->addRow(chk_shrink_bbox_);
    // The limits come from the setting's own definition, so field and setting share one range. The
    // arrows move by 1.0, while one decimal allows 5.5 to be typed. By the hint below, 10 % of a
    // largest character height of 20 leaves a margin of 2 on each side.
    spin_shrink_margin_ =
        decimal_field(SHRINK_BBOX_MARGIN_FONT_RATIO.low, SHRINK_BBOX_MARGIN_FONT_RATIO.high, 1.0, 1,
                      QStringLiteral(" %"), settings_.shrink_bbox_margin_font_ratio, shrink);
    shrink_form->addRow(QStringLiteral("收紧边距（字高比例）："), spin_shrink_margin_);
    shrink_form->addRow(
        hint_label(QStringLiteral("识别仍用原框选范围；成功识别后按内容并集 bbox 收紧显示框，四周各留边距 = "
                                  "框内最大字高 × 该比例。未识别或取消时不收紧。"),
                   shrink));
    layout->addWidget(shrink);
    // The stretch takes the spare height, so the groups stay together at the top.
    layout->addStretch(1);
    return page;
}

// Builds the recognition tab, whose many groups sit in a scroll area so that the dialog can be
// lower than their total height. It returns the scroll area, not the page inside it, and that is
// what becomes the tab.
QWidget* SettingsDialog::build_select_tab() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settingsScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The page follows the width of the viewport. With the horizontal bar switched off, content
    // wider than the viewport could not be reached otherwise.
    scroll->setWidgetResizable(true);
    // White through the theme (by name): a style sheet set on the viewport itself
    // would reach every field below it, down to the lists of the drop-downs.
    scroll->viewport()->setObjectName(QStringLiteral("settingsScrollViewport"));
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("settingsScrollPage"));
    // Lets a background from a style sheet be painted on this page, which the theme can address by
    // the object name set above.
    page->setAttribute(Qt::WA_StyledBackground, true);
    QVBoxLayout* layout = page_layout(page);

    auto* scope = new QGroupBox(QStringLiteral("识别范围"), page);
    auto* scope_form = new QFormLayout(scope);
    combo_recognition_mode_ = new QComboBox(scope);
    combo_recognition_mode_->addItem(QStringLiteral("增强"), q(RECOGNITION_MODE_ENHANCED));
    combo_recognition_mode_->addItem(QStringLiteral("标准"), q(RECOGNITION_MODE_STRICT));
    // The index relies on the order of the two addItem calls: 0 is enhanced, 1 is strict. Swapping
    // them would show the wrong mode, although the keys saved on OK would still fit their labels.
    combo_recognition_mode_->setCurrentIndex(recognition_mode(settings_) == RecognitionMode::Strict ? 1 : 0);
    add_setting_row(scope_form, QStringLiteral("识别模式："), combo_recognition_mode_,
                    QString::fromUtf8(RECOGNITION_MODE_HELP));
    combo_sheet_numbering_ = new QComboBox(scope);
    for (const ChoiceLabel& choice : SHEET_NUMBERING_LABELS) {
        combo_sheet_numbering_->addItem(q(choice.label), q(choice.key));
    }
    // Selects by position, not by key as choice_combo does, so the clockwise entry has to stay
    // second in SHEET_NUMBERING_LABELS.
    combo_sheet_numbering_->setCurrentIndex(sheet_numbering(settings_) == SheetNumbering::Clockwise ? 1 : 0);
    add_setting_row(
        scope_form, QStringLiteral("识别本页编号："), combo_sheet_numbering_,
        QStringLiteral("「识别本页」找到的尺寸按什么顺序编号：按区位（先区位，再自上而下、从左到右），"
                       "或从图纸左上角起顺时针绕一圈。"));
    // The field holds a percentage, not a factor; by its help text 0 leaves the selection as
    // drawn.
    spin_expand_ = decimal_field(SELECTION_EXPAND_PERCENT.low, SELECTION_EXPAND_PERCENT.high, 1.0, 1,
                                 QStringLiteral(" %"), settings_.selection_expand_percent, scope);
    add_setting_row(
        scope_form, QStringLiteral("框选扩大："), spin_expand_,
        QStringLiteral(
            "识别时在框选范围基础上向四周扩大该比例，便于框住略超出框选的符号或文字。0 表示不扩大。"));
    chk_prevent_duplicate_ = new QCheckBox(scope);
    chk_prevent_duplicate_->setChecked(settings_.prevent_duplicate_recognition);
    add_setting_row(scope_form, QStringLiteral("禁止二次识别："), chk_prevent_duplicate_,
                    QStringLiteral("启用后，识别时会忽略落在右侧表格已有尺寸框内的文字与符号（元素在已有框内"
                                   "面积占比达到下方阈值则跳过），"
                                   "避免同一区域重复录入。仅对当前页、已写入表格且带有框线的行生效；删除表格"
                                   "行后，对应区域可再次识别。"
                                   "关闭后仍可按已有区域框选，可能产生重复行，需自行在表格中删除。"));
    // No decimals, so the threshold is a whole percentage and the arrows go from 80 to 85.
    spin_overlap_ =
        decimal_field(PREVENT_DUPLICATE_OVERLAP_PERCENT.low, PREVENT_DUPLICATE_OVERLAP_PERCENT.high, 5.0, 0,
                      QStringLiteral(" %"), settings_.prevent_duplicate_overlap_percent, scope);
    add_setting_row(
        scope_form, QStringLiteral("已有框内占比阈值："), spin_overlap_,
        QStringLiteral("禁止二次识别时：span 或符号在表格已有尺寸框内的面积占比达到该值即跳过。默认 80%；"
                       "100% 表示几乎完全落在旧框内才跳过。"));
    // Steps of 50 suit a large count, and any whole number in the range can still be typed. By the
    // help text 0 means no limit, so it is not a limit of zero lines.
    spin_line_limit_ = integer_field(MAX_RECOGNITION_LINE_COUNT.low, MAX_RECOGNITION_LINE_COUNT.high, 50,
                                     QString(), settings_.max_recognition_line_count, scope);
    add_setting_row(
        scope_form, QStringLiteral("矢量线数量上限："), spin_line_limit_,
        QStringLiteral("识别前统计框内矢量线段数（含框选扩大后）。超过则取消识别并提示；0 表示不限制。"));
    // The stored characters fill the field; the built-in set is merely the placeholder and appears
    // once the field is emptied.
    edit_charset_ = multi_line_field(QString::fromStdString(settings_.recognition_charset),
                                     q(RECOGNITION_CHARSET.fallback), scope);
    add_setting_row(
        scope_form, QStringLiteral("参与识别的字符："), edit_charset_,
        QStringLiteral(
            "只从 PDF 文字层读取这些字符；不在集合里的字符不参与识别。换行仅用于排版，识别时忽略。"));
    edit_filter_patterns_ = line_field(QString::fromStdString(settings_.filter_text_patterns),
                                       q(FILTER_TEXT_PATTERNS.fallback), scope);
    add_setting_row(scope_form, QStringLiteral("尺寸丢弃关键词（包含）："), edit_filter_patterns_,
                    QStringLiteral("用分号分隔多个词。聚合完成后，尺寸文本里只要包含任一词（区分大小写），整"
                                   "条尺寸不写入表格、不显示。"
                                   "留空表示不过滤。"));
    // The stored patterns are converted to a form for editing here, and
    // store_filter_text_exact_patterns turns the text back on OK. The two conversions belong
    // together: a change to one format needs the other changed as well.
    edit_exact_patterns_ = multi_line_field(
        QString::fromStdString(filter_text_exact_patterns_for_edit(settings_.filter_text_exact_patterns)),
        q(FILTER_TEXT_EXACT_PATTERNS.fallback), scope);
    add_setting_row(scope_form, QStringLiteral("尺寸丢弃关键词（完全匹配）："), edit_exact_patterns_,
                    QStringLiteral("每行一个词，也可用分号分隔。聚合完成后，尺寸文本 strip "
                                   "后与任一词完全相同（区分大小写）则整条丢弃。"
                                   "换行仅用于排版，匹配时按行与分号拆成多条。留空表示不过滤。"));
    chk_alt_bypass_ = new QCheckBox(scope);
    // This box and the field above are independent widgets; ticking it does not alter the
    // character set or the keywords shown.
    chk_alt_bypass_->setChecked(settings_.alt_bypass_recognition_filters);
    add_setting_row(scope_form, QStringLiteral("按 Alt 键临时屏蔽过滤："), chk_alt_bypass_,
                    QStringLiteral("启用后，框选完成时若仍按住 Alt "
                                   "键，则当次识别临时忽略「参与识别的字符」与两条「尺寸丢弃关键词」设置，"
                                   "并允许只框住文字的一部分进行识别（字级裁切）。仅影响当次框选。"));
    layout->addWidget(scope);

    auto* cluster = new QGroupBox(QStringLiteral("散块聚合"), page);
    auto* cluster_form = new QFormLayout(cluster);
    // The percentage applies to half the character height, as the help text says: 50 % at a height
    // of 10 widens a block by 0.5 * 5 = 2.5 on each side.
    spin_cluster_expand_ =
        decimal_field(CLUSTER_X_EXPAND_HEIGHT_PERCENT.low, CLUSTER_X_EXPAND_HEIGHT_PERCENT.high, 5.0, 1,
                      QStringLiteral(" %"), settings_.cluster_x_expand_height_percent, cluster);
    add_setting_row(
        cluster_form, QStringLiteral("散块横向加宽（字高比例）："), spin_cluster_expand_,
        QStringLiteral(
            "分集合时，每个散块范围在水平方向左右各扩该比例 × "
            "字高的一半；加宽后水平区间相交且水平中线穿框的块归为同一集合。"
            "若第一次得到多个集合，会再用各集合外框（不加宽）按同样规则合并一次，减少同一尺寸被拆成多条。"
            "0 表示第一次不加宽。"));
    layout->addWidget(cluster);

    auto* large = new QGroupBox(QStringLiteral("大符号过滤"), page);
    auto* large_form = new QFormLayout(large);
    // Emptying this field is how the filter is turned off, so write_fields_into stores the empty
    // text and puts no default in its place.
    edit_large_chars_ = line_field(QString::fromStdString(settings_.ignore_large_symbol_chars),
                                   q(IGNORE_LARGE_SYMBOL_CHARS.fallback), large);
    add_setting_row(large_form, QStringLiteral("忽略大符号内容："), edit_large_chars_,
                    QStringLiteral("填写要过滤的符号字符，如 ( )。留空则关闭大符号过滤。"));
    // Relative to the largest digit in the frame, by the help text: at 150 % and digits of size
    // 10, the filter applies to listed symbols from size 15 up.
    spin_large_ratio_ =
        decimal_field(IGNORE_LARGE_SYMBOL_RATIO_PERCENT.low, IGNORE_LARGE_SYMBOL_RATIO_PERCENT.high, 5.0, 0,
                      QStringLiteral(" %"), settings_.ignore_large_symbol_ratio_percent, large);
    add_setting_row(large_form, QStringLiteral("忽略大符号比例："), spin_large_ratio_,
                    QStringLiteral("仅当符号字号 ≥ 框内最大数字字号 × "
                                   "该比例时生效；需与「忽略大符号内容」配合使用。框内无数字时不过滤。"));
    layout->addWidget(large);

    auto* editor = new QGroupBox(QStringLiteral("悬浮窗"), page);
    auto* editor_form = new QFormLayout(editor);
    // The page click and the docking side are stored as keys, like the clarity, and read back
    // through currentData.
    combo_page_click_ = choice_combo(EDITOR_PAGE_CLICK_LABELS, settings_.editor_page_click, editor);
    add_setting_row(editor_form, QStringLiteral("单击页面时："), combo_page_click_,
                    QStringLiteral("框选识别后出现输出悬浮窗。此项决定单击 PDF 页面时悬浮窗的行为。"));
    combo_float_side_ = choice_combo(FLOAT_EDITOR_SIDE_LABELS, settings_.editor_float_side, editor);
    add_setting_row(editor_form, QStringLiteral("默认位置："), combo_float_side_,
                    QStringLiteral("悬浮窗默认停靠侧；放不下时自动改到另一侧。"));
    layout->addWidget(editor);

    auto* cell = new QGroupBox(QStringLiteral("格子规则（公差框内竖线）"), page);
    auto* cell_form = new QFormLayout(cell);
    chk_cell_enabled_ = new QCheckBox(cell);
    chk_cell_enabled_->setChecked(settings_.isolation_cell_enabled);
    add_setting_row(cell_form, QStringLiteral("启用："), chk_cell_enabled_,
                    QStringLiteral("在公差框内检测贯通竖线，并按「输出字符」写入识别结果（如 s）。"));
    // No placeholder here: a field left blank is saved as the default character, not as empty
    // text.
    edit_cell_char_ = line_field(QString::fromStdString(settings_.isolation_cell_char), QString(), cell);
    // Qt counts UTF-16 units here and also cuts text that is already in the field, so a longer
    // stored value shows its first 8.
    edit_cell_char_->setMaxLength(8);
    add_setting_row(cell_form, QStringLiteral("输出字符："), edit_cell_char_,
                    QStringLiteral("公差框内每条贯通竖线输出一个字符（5 格 → 4 个 s）。"));
    // Finer than the other percentages: the arrows move by 0.5, which the single decimal can show.
    spin_cell_connection_ =
        decimal_field(ISOLATION_CELL_CONNECTION_PERCENT.low, ISOLATION_CELL_CONNECTION_PERCENT.high, 0.5, 1,
                      QStringLiteral(" %"), settings_.isolation_cell_connection_percent, cell);
    add_setting_row(
        cell_form, QStringLiteral("竖线连接容差（字高）："), spin_cell_connection_,
        QStringLiteral("判定相邻竖线是否属于同一组隔断时的容差，相对框内最大字高；无字时用框高。"));
    // By the help text 0 turns this check off, so it does not demand an exact height.
    spin_cell_deviation_ =
        decimal_field(CELL_DIVIDER_HEIGHT_DEVIATION_PERCENT.low, CELL_DIVIDER_HEIGHT_DEVIATION_PERCENT.high,
                      5.0, 0, QStringLiteral(" %"), settings_.cell_divider_height_deviation_percent, cell);
    add_setting_row(cell_form, QStringLiteral("隔断高度偏差上限："), spin_cell_deviation_,
                    QStringLiteral("公差隔断高度与参照字高（有文字取框内最大字高，无文字取框选框高）比较，相"
                                   "对误差超过该比例则过滤该隔断。"
                                   "0 表示关闭。"));
    layout->addWidget(cell);

    auto* grid = new QGroupBox(QStringLiteral("页边网格"), page);
    auto* grid_layout = new QVBoxLayout(grid);
    btn_redetect_ = new QPushButton(QStringLiteral("重新识别页边网格"), grid);
    btn_redetect_->setToolTip(QStringLiteral("默认使用已保存的页边网格；图纸变更或识别不准时再点。"));
    // Push buttons in a dialog are auto-default, so Enter would press this one while it has the
    // focus. Switching that off leaves Enter to the OK button.
    btn_redetect_->setAutoDefault(false);
    // The click is wired straight to the signal, so it goes out at once and is not undone by
    // Cancel.
    connect(btn_redetect_, &QPushButton::clicked, this, &SettingsDialog::redetect_grid);
    grid_layout->addWidget(btn_redetect_, 0, Qt::AlignLeft);
    layout->addWidget(grid);
    layout->addStretch(1);

    // The scroll area takes ownership of the page. This comes after the layout is filled, because
    // Qt needs the layout in place before setWidget for the page to show and size properly.
    scroll->setWidget(page);
    return scroll;
}

// Builds the tab for the table panel, its link with the PDF and the inspection columns. The groups
// hold independent fields: none enables or disables another here.
QWidget* SettingsDialog::build_table_tab() {
    auto* page = new QWidget;
    QVBoxLayout* layout = page_layout(page);
    auto* panel = new QGroupBox(QStringLiteral("面板"), page);
    auto* panel_form = new QFormLayout(panel);
    // Unlike the recognition limits, the width changes by single pixels; the suffix is display
    // text and is not part of value().
    spin_panel_width_ = integer_field(TABLE_PANEL_WIDTH.low, TABLE_PANEL_WIDTH.high, 1, QStringLiteral(" px"),
                                      settings_.table_panel_width, panel);
    panel_form->addRow(QStringLiteral("默认宽度："), spin_panel_width_);
    spin_padding_rows_ = integer_field(TABLE_PADDING_ROWS.low, TABLE_PADDING_ROWS.high, 1, QString(),
                                       settings_.table_padding_rows, panel);
    panel_form->addRow(QStringLiteral("底垫空行数："), spin_padding_rows_);
    panel_form->addRow(hint_label(QStringLiteral("表格底部始终保留的灰色空行数量，便于继续框选。"), panel));
    layout->addWidget(panel);

    auto* link = new QGroupBox(QStringLiteral("与 PDF 联动"), page);
    auto* link_layout = new QVBoxLayout(link);
    chk_center_view_ = new QCheckBox(QStringLiteral("点击表格尺寸时，将对应框移动到视图中心"), link);
    chk_center_view_->setChecked(settings_.center_view_on_table_select);
    link_layout->addWidget(chk_center_view_);
    // Kept in a local variable, with no member pointer; the group box owns it after this method
    // returns.
    auto* keep_unmodified = new QCheckBox(QStringLiteral("不修改图纸文件（不在 PDF 中写入关联信息）"), link);
    // The object name is the setting's key, and write_fields_into looks the box up by the same
    // name, so both places must change together. Data and size are passed because a string view
    // need not end in a null character.
    keep_unmodified->setObjectName(QString::fromUtf8(KEEP_DRAWINGS_UNMODIFIED.key.data(),
                                                     qsizetype(KEEP_DRAWINGS_UNMODIFIED.key.size())));
    keep_unmodified->setChecked(settings_.keep_drawings_unmodified);
    link_layout->addWidget(keep_unmodified);
    link_layout->addWidget(hint_label(QStringLiteral("适用于受控、只读或带校验的图纸：改名后的图纸按文件内容"
                                                     "和 PDF 标识在 data/drawings.index.json 中找回数据。"),
                                      link));
    layout->addWidget(link);

    auto* inspection = new QGroupBox(QStringLiteral("检验"), page);
    auto* inspection_layout = new QVBoxLayout(inspection);
    // This box only records the choice; no column is shown or hidden until the settings are handed
    // out.
    chk_inspection_columns_ =
        new QCheckBox(QStringLiteral("显示检验列（名义值、上限、下限、实测值、判定）"), inspection);
    chk_inspection_columns_->setChecked(settings_.inspection_columns);
    inspection_layout->addWidget(chk_inspection_columns_);
    inspection_layout->addWidget(
        hint_label(QStringLiteral("双击「实测值」填写测量结果，多处尺寸（如 4X）用分号分隔各值；"
                                  "未注公差等级在表格上方按图纸选择。"),
                   inspection));
    layout->addWidget(inspection);
    layout->addStretch(1);
    return page;
}

// Builds the grid of export anchors, one row per slot and one column per EXPORT_SLOT_COLUMNS entry
// after the number column. collect_export_map reads the cells back by the same layout, so the
// offset of one column must stay equal in both.
QWidget* SettingsDialog::build_export_tab() {
    auto* page = new QWidget;
    QVBoxLayout* layout = page_layout(page);
    auto* group = new QGroupBox(QStringLiteral("Excel 导出"), page);
    auto* group_layout = new QVBoxLayout(group);
    group_layout->addWidget(
        new QLabel(QStringLiteral("路径: /") + QString::fromUtf8(EXPORT_TEMPLATE_FILENAME), group));

    // Converted once to int, the type Qt uses for columns, so the loop below compares like with
    // like.
    const int anchor_columns = static_cast<int>(EXPORT_SLOT_COLUMNS.size());
    export_grid_ = new QTableWidget(EXPORT_SLOT_COUNT, 1 + anchor_columns, group);
    export_grid_->setObjectName(QStringLiteral("exportCellGrid"));
    QStringList headers{QStringLiteral("序号")};
    for (const ExportSlotColumn& column : EXPORT_SLOT_COLUMNS) {
        // The first two keep their longer names; the inspection anchors show their labels.
        headers << (column.key == "text"   ? QStringLiteral("尺寸数据")
                    : column.key == "zone" ? QStringLiteral("区域")
                                           : q(column.label));
    }
    export_grid_->setHorizontalHeaderLabels(headers);
    export_grid_->verticalHeader()->setVisible(false);
    // Eight narrow columns share the width, so the tab fits the dialog's smallest size.
    QHeaderView* header = export_grid_->horizontalHeader();
    // Lowers the width below which a column cannot shrink; a larger style default could push the
    // last columns out of view, with no scroll bar to reach them.
    header->setMinimumSectionSize(36);
    header->setSectionResizeMode(QHeaderView::Stretch);
    // Must follow the call above, which sets the mode of all columns and would undo this exception
    // for the number column.
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    export_grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int row = 0; row < EXPORT_SLOT_COUNT; ++row) {
        auto* number = new QTableWidgetItem(QString::number(row + 1));
        number->setTextAlignment(Qt::AlignCenter);
        // Clears just the edit flag, so the number can still be selected but not overwritten.
        number->setFlags(number->flags() & ~Qt::ItemIsEditable);
        export_grid_->setItem(row, 0, number);
        // The stored map may be shorter than the grid. With 2 stored slots, rows 0 and 1 show
        // them, and the rows from 2 on start from an empty slot.
        const bool stored = row < static_cast<int>(settings_.export_cell_map.size());
        const ExportCellSlot slot =
            stored ? settings_.export_cell_map[static_cast<size_t>(row)] : ExportCellSlot{};
        for (int i = 0; i < anchor_columns; ++i) {
            // The column's member pointer picks the string inside the slot, so a new entry in
            // EXPORT_SLOT_COLUMNS gets its cells without a change to this loop.
            const std::string& anchor = slot.*(EXPORT_SLOT_COLUMNS[static_cast<size_t>(i)].member);
            export_grid_->setItem(row, i + 1, new QTableWidgetItem(QString::fromStdString(anchor)));
        }
    }
    // Rows get their final heights before they are added up below; resizing them later would make
    // the fixed height wrong.
    export_grid_->resizeRowsToContents();
    // Adds header, both frame edges and all rows, so the whole grid shows without scrolling. With
    // a header of 26, a frame of 1 and five rows of 30 it comes to 26 + 2 + 150 = 178.
    int height = export_grid_->horizontalHeader()->sizeHint().height() + 2 * export_grid_->frameWidth();
    for (int row = 0; row < EXPORT_SLOT_COUNT; ++row) {
        height += export_grid_->rowHeight(row);
    }
    export_grid_->setFixedHeight(height);
    group_layout->addWidget(export_grid_);
    group_layout->addWidget(hint_label(
        QStringLiteral("仅填写锚点单元格；中间空序号不输出；最后一个锚点之后的序号及第 6 条起按行递增。"),
        group));
    group_layout->addWidget(
        hint_label(QStringLiteral("名义值、上限、下限、实测值、判定为可选的检验列，留空则不导出。"), group));
    layout->addWidget(group);
    layout->addStretch(1);
    return page;
}

// Copies the fields into the object passed in, which is why the method can be const; accept passes
// settings_ itself. It checks nothing and assumes that the map was validated and the symbol page
// applied. Settings without a field on these tabs keep their values.
void SettingsDialog::write_fields_into(AppSettings& settings, const ExportCellMap& map) const {
    settings.start_maximized = chk_start_maximized_->isChecked();
    // currentData gives the key stored by choice_combo; currentText would save the translated
    // label.
    settings.clarity = combo_clarity_->currentData().toString().toStdString();
    settings.smooth_pixmap = chk_smooth_pixmap_->isChecked();
    settings.shrink_bbox_after_recognition = chk_shrink_bbox_->isChecked();
    settings.shrink_bbox_margin_font_ratio = spin_shrink_margin_->value();

    // The mode is written once it is chosen or was stored; absent means enhanced.
    const std::string mode = combo_recognition_mode_->currentData().toString().toStdString();
    // With no stored key and enhanced selected, nothing is written and the settings stay as they
    // were. The test for a stored key matters on the way back: going from a stored strict to
    // enhanced must overwrite it, or strict would remain in force.
    if (settings.extra.contains(std::string(RECOGNITION_MODE_KEY)) || mode != RECOGNITION_MODE_ENHANCED) {
        set_recognition_mode(settings, mode == RECOGNITION_MODE_STRICT ? RecognitionMode::Strict
                                                                       : RecognitionMode::Enhanced);
    }
    // Written once chosen or stored, as the mode; absent means by zone.
    const std::string numbering = combo_sheet_numbering_->currentData().toString().toStdString();
    // A key that cannot be parsed falls back to numbering by zone, the same meaning as an absent
    // key.
    if (settings.extra.contains(std::string(SHEET_NUMBERING_KEY)) || numbering != SHEET_NUMBERING_BY_ZONE) {
        set_sheet_numbering(settings, parse_sheet_numbering(numbering).value_or(SheetNumbering::ByZone));
    }
    settings.selection_expand_percent = spin_expand_->value();
    settings.prevent_duplicate_recognition = chk_prevent_duplicate_->isChecked();
    settings.prevent_duplicate_overlap_percent = spin_overlap_->value();
    settings.max_recognition_line_count = spin_line_limit_->value();
    // The raw text contains the line breaks typed for layout, so it goes through the store
    // function and not straight into the setting.
    settings.recognition_charset = store_recognition_charset(plain_text(edit_charset_).toStdString());
    // Only the ends are trimmed: " A ; B " is stored as "A ; B", with the spaces around the
    // semicolon kept.
    settings.filter_text_patterns = edit_filter_patterns_->text().trimmed().toStdString();
    settings.filter_text_exact_patterns =
        store_filter_text_exact_patterns(plain_text(edit_exact_patterns_).toStdString());
    settings.alt_bypass_recognition_filters = chk_alt_bypass_->isChecked();
    settings.cluster_x_expand_height_percent = spin_cluster_expand_->value();
    settings.ignore_large_symbol_chars = edit_large_chars_->text().trimmed().toStdString();
    settings.ignore_large_symbol_ratio_percent = spin_large_ratio_->value();
    settings.editor_page_click = combo_page_click_->currentData().toString().toStdString();
    settings.editor_float_side = combo_float_side_->currentData().toString().toStdString();
    settings.isolation_cell_enabled = chk_cell_enabled_->isChecked();
    // Trimmed before the test, so a field holding nothing but spaces also gets the default
    // character.
    const QString cell_char = edit_cell_char_->text().trimmed();
    settings.isolation_cell_char =
        cell_char.isEmpty() ? std::string(ISOLATION_CELL_CHAR.fallback) : cell_char.toStdString();
    settings.isolation_cell_connection_percent = spin_cell_connection_->value();
    settings.cell_divider_height_deviation_percent = spin_cell_deviation_->value();

    settings.table_panel_width = spin_panel_width_->value();
    settings.table_padding_rows = spin_padding_rows_->value();
    settings.center_view_on_table_select = chk_center_view_->isChecked();
    settings.inspection_columns = chk_inspection_columns_->isChecked();
    // Searches the dialog's children at any depth, since the box sits inside a tab and a group. If
    // no such box is found, the setting keeps its former value.
    if (const auto* keep_unmodified = findChild<QCheckBox*>(QString::fromUtf8(
            KEEP_DRAWINGS_UNMODIFIED.key.data(), qsizetype(KEEP_DRAWINGS_UNMODIFIED.key.size())))) {
        settings.keep_drawings_unmodified = keep_unmodified->isChecked();
    }
    // Replaces the whole map with the one accept collected and validated, instead of reading the
    // grid a second time.
    settings.export_cell_map = map;

    // These four values are edited on the symbol page, which was given the stored ones when it was
    // created. They are read after its apply_before_close has succeeded.
    settings.symbol_match_enabled = symbol_page_->match_enabled();
    settings.symbol_no_text_height_ratio = symbol_page_->no_text_height_ratio();
    settings.symbol_match_tolerance_percent = symbol_page_->match_tolerance_percent();
    settings.symbol_text_height_deviation_percent = symbol_page_->symbol_text_height_deviation_percent();
}

} // namespace kestrona
