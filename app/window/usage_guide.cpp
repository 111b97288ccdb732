// Usage guide: the guide text and its dialog.
#include "app/window/usage_guide.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrona {

namespace {

// Holds the guide as one raw string literal and shows it in a modal, read-only dialog.
// `show_usage_guide` gets the text through `usage_guide_text`, which decodes it from UTF-8 and
// trims the blank lines at both ends. Line breaks and indentation inside the literal appear in the
// dialog as typed, so its layout is edited right here.
const char* const GUIDE_TEXT = R"GUIDE(
Kestrona · PDF尺寸提取助手 — 使用说明

【重要 — 识别原理（请先读）】
· 正常情况下，软件只识别 PDF 里的「可编辑文字」（文字层）。
  尺寸数字、字母、公差数字等，框选后即可直接读出。
· 若图纸是扫描图片，或文字已转成纯图形/曲线（没有文字层），
  框选后常会显示「未识别到」——这不是框选位置问题，而是 PDF 本身不可读。
· 工程特殊符号（如标注符号、形位公差符号等）通常是线条/矢量图形，不是文字，
  软件不会自动识别。需要您手动添加进符号库：
  设置 → 符号库 →「添加新符号」或选中已有符号后「添加样本」→ 在当前 PDF 上框选。
  添加后点「重新构建符号库」，之后框选尺寸时才会按形状匹配出来。
· 一句话：普通文字靠文字层；特殊符号靠符号库，需进设置框选添加。
  从 CAD 正常导出 PDF 并保留文字，一般可满足文字识别要求。

【软件做什么】
在机械制图 PDF 上框选尺寸区域，自动识别文字与（已入库的）工程符号，
写入右侧表格（含页边区位），可复制或导出到 Excel 模板。

【快速上手】
1. 打开 PDF（顶栏「打开 PDF」，或把 PDF 拖进窗口）
2. 在图纸上左键拖拽框选尺寸区域
3. 在弹出条中核对「输出内容」和「区位」，点 ✓ 或按 Enter 确认
4. 继续框选；完成后点右侧「复制尺寸」或「导出 Excel」

【PDF 画布】
· 左键拖拽 — 框选尺寸
· 左键单击页面 — 若已有待确认条，按设置可确认或取消
· 有待确认条时 — 右键无效（避免与左键框选冲突）
· 右键点击已有框线 — 选中对应表格行；Ctrl + 右键 — 多选/取消选中
· Ctrl + Z — 撤销上一步确认添加的尺寸，或恢复刚删除的表格行（仅一步）
· 右键拖拽 — 框选多个已有框线（选区须完全包裹框线才算命中）；Ctrl — 追加选中
· 左键点击页面 — 取消上述右键选中（表格与 PDF 高亮一并清除）
· Delete / Backspace（画布有焦点时）— 删除表格中选中行及对应框线
· 中键拖拽 — 平移图纸
· Ctrl + 滚轮 — 以鼠标位置缩放
· Ctrl + 0「适合页面」/ Ctrl + 1「适合宽度」— 整页居中显示 / 页宽铺满画布（上下滚动）
  调整窗口、拖动表格分隔条或翻页时保持适合，Ctrl + 滚轮缩放后结束
· 滚轮 / Shift + 滚轮 — 纵向 / 横向滚动

【确认条（框选后出现）】
· ✓ 或 Enter — 确认写入表格
· ✕ 或 Esc — 取消本次框选
· 可修改输出内容后再确认
· 可拖动「区位」标签移动确认条位置

【右侧尺寸列表】
· 单击行 — 在 PDF 上高亮对应框（可多选）
· 双击「输出内容」— 编辑文字
· Delete / Backspace — 删除选中行
· 右键 — 插入空行、定位尺寸、删除行
· 若表格中间有插入的空行，框选识别会优先填入；否则在底部追加新行

【复制 / 导出】
· 「复制尺寸」— 按行复制输出内容到剪贴板
· 「复制区位」— 按行复制区位到剪贴板
· 「导出 Excel」— 按项目内「尺寸模板.xlsx」填格并打开

【设置（常用）】
· 常规 — PDF 清晰度、启动最大化等
· 框选识别 — 框选扩大、禁止二次识别、参与识别字符、尺寸丢弃关键词、识别后收紧框线、格子规则、悬浮窗位置等
· 符号库 — 查看已有符号；「添加新符号」/「添加样本」从 PDF 框选入库；「重新构建符号库」使新符号生效
· 表格 — 右侧面板宽度、底垫空行数
· 导出 — Excel 填格映射规则

【数据保存】
关闭软件或关闭 PDF 时，尺寸数据自动保存到项目 data 目录（与 PDF 关联）。
同一 PDF 再次打开会自动恢复已录入尺寸。

【提示】
· 文字识别为「未识别到」时，先确认 PDF 是否有文字层；可放大后重框，或双击表格手动修改
· 符号识别不到时，检查是否已添加并重新构建符号库
· 翻页时会自动处理当前未确认的框选
)GUIDE";

// Drops the blank lines before the first and after the last line of text.
QString strip_surrounding_blank_lines(const QString& text) {
    // Lines holding only whitespace count as blank, while blank lines between paragraphs stay:
    // "\nA\n\nB\n" becomes "A\n\nB". The `isEmpty` tests keep `first` and `last` off an empty
    // list, so a text of blank lines only gives an empty string.
    QStringList lines = text.split('\n');
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty()) {
        lines.removeFirst();
    }
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) {
        lines.removeLast();
    }
    return lines.join('\n');
}

} // namespace

QString usage_guide_text() {
    // The literal opens and closes with a line break next to its delimiters, which would otherwise
    // show as empty lines in the dialog.
    return strip_surrounding_blank_lines(QString::fromUtf8(GUIDE_TEXT));
}

void show_usage_guide(QWidget* parent) {
    // Lives on the stack; the widgets below are its children and are destroyed with it on return.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("usageGuideDialog"));
    dialog.setWindowTitle(QStringLiteral("使用说明"));
    dialog.setModal(true);
    dialog.setMinimumSize(480, 560);
    dialog.resize(520, 620);

    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QPlainTextEdit(&dialog);
    text->setObjectName(QStringLiteral("usageGuideText"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lines wrap at the widget's width, so no horizontal bar is needed.
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setPlainText(usage_guide_text());
    layout->addWidget(text, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    // The Close button has the reject role, so a click arrives as `rejected`. Without this
    // connection the button would not close the dialog.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    dialog.exec();
}

} // namespace kestrona
