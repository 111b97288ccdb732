// MainWindow: construction of the frame (central area, toolbar, status bar), the
// deferred creation of the page view and the table, and the splitter widths.
#include "app/window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/canvas/canvas_panel.h"
#include "app/window/document_controller.h"
#include "app/confirm_bar/float_editor.h"
#include "app/canvas/pdf_canvas.h"
#include "app/widgets/program_resources.h"
#include "app/table/result_table.h"
#include "app/window/sheet_review_controller.h"
#include "app/window/usage_guide.h"
#include "core/settings/settings_file.h"

namespace kestrona {
namespace {

constexpr int TOOLBAR_ICON_PX = 17;
constexpr int FIT_BUTTON_PAD_PX = 4;

// Object names are shared, not unique: most buttons here pass "toolbarButton", so looking a button
// up by name finds several. A null icon leaves the button with text only and skips the icon size.
QPushButton* toolbar_button(QWidget* parent, const QString& text, const char* object_name,
                            const QIcon& icon = QIcon()) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(object_name));
    if (!icon.isNull()) {
        button->setIcon(icon);
        button->setIconSize(QSize(TOOLBAR_ICON_PX, TOOLBAR_ICON_PX));
    }
    return button;
}

} // namespace

// The order of the steps matters. settings_ is loaded before the body runs because the panel width
// is taken from it. The controller must exist before build_toolbar, which connects buttons to it,
// and the central area must exist before both the toolbar, which is inserted into its layout, and
// the panel width, which is set on its splitter. The page view and the table are not built here;
// they come later through the ensure functions.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), settings_(load_settings()) {
    setWindowTitle(QString::fromUtf8(APP_DISPLAY_NAME));
    resize(DEFAULT_WINDOW_WIDTH, DEFAULT_WINDOW_HEIGHT);
    setAcceptDrops(true);
    controller_ = new DocumentController(*this);
    build_central_area();
    build_toolbar();
    apply_table_panel_width();
    update_window_title();
    statusBar()->showMessage(QStringLiteral("请打开 PDF 文件"));
    setMinimumSize(960, 640);
}

MainWindow::~MainWindow() = default;

void MainWindow::build_central_area() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    splitter_ = new QSplitter(Qt::Horizontal, central);
    canvas_panel_ = new CanvasPanel(splitter_);
    table_panel_ = new TablePanel(splitter_);
    connect(canvas_panel_, &CanvasPanel::open_pdf_requested, this, &MainWindow::open_pdf);
    canvas_panel_->set_welcome_visible(true); // the panel builds its own welcome overlay
    table_panel_->setMinimumWidth(TABLE_PANEL_WIDTH.low);
    splitter_->addWidget(canvas_panel_);
    splitter_->addWidget(table_panel_);
    // Extra width from enlarging the window goes to the page side, and the table panel keeps its
    // width. Neither side can be dragged shut.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->setCollapsible(0, false);
    splitter_->setCollapsible(1, false);
    layout->addWidget(splitter_, 1);
    setCentralWidget(central);
}

void MainWindow::build_toolbar() {
    // menuBar() creates a bar on its first call, so it is hidden rather than left out.
    menuBar()->hide();
    top_bar_ = new QWidget(centralWidget());
    top_bar_->setObjectName(QStringLiteral("topBar"));
    auto* bar = new QHBoxLayout(top_bar_);
    bar->setContentsMargins(7, 3, 7, 3);
    bar->setSpacing(5);

    auto* brand = new QLabel(QStringLiteral("Kestrona"), top_bar_);
    brand->setObjectName(QStringLiteral("brandLabel"));
    bar->addWidget(brand);

    QStyle* st = style();
    auto* btn_open = toolbar_button(top_bar_, QStringLiteral("打开 PDF"), "primaryButton",
                                    st->standardIcon(QStyle::SP_DialogOpenButton));
    connect(btn_open, &QPushButton::clicked, this, &MainWindow::open_pdf);
    bar->addWidget(btn_open);

    auto* separator = new QFrame(top_bar_);
    separator->setObjectName(QStringLiteral("topBarSeparator"));
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Plain);
    bar->addWidget(separator);

    auto* btn_prev = toolbar_button(top_bar_, QStringLiteral("上一页"), "toolbarButton",
                                    st->standardIcon(QStyle::SP_ArrowBack));
    // canvas() is called at click time, so the view need not exist while the toolbar is built; a
    // click before the deferred creation builds it.
    connect(btn_prev, &QPushButton::clicked, this, [this] { canvas()->prev_page(); });
    bar->addWidget(btn_prev);

    lbl_page_ = new QLabel(QStringLiteral("— / —"), top_bar_);
    lbl_page_->setObjectName(QStringLiteral("pageIndicator"));
    lbl_page_->setAlignment(Qt::AlignCenter);
    bar->addWidget(lbl_page_);

    auto* btn_next = toolbar_button(top_bar_, QStringLiteral("下一页"), "toolbarButton",
                                    st->standardIcon(QStyle::SP_ArrowForward));
    connect(btn_next, &QPushButton::clicked, this, [this] { canvas()->next_page(); });
    bar->addWidget(btn_next);

    build_fit_commands(bar);
    build_sheet_command(bar);

    btn_bubble_labels_ = toolbar_button(top_bar_, QStringLiteral("显示气泡图"), "toolbarButton");
    btn_bubble_labels_->setCheckable(true);
    btn_bubble_labels_->setChecked(false);
    // Connected to toggled, not clicked, so a checked state set from code reaches the controller
    // as well.
    connect(btn_bubble_labels_, &QPushButton::toggled, controller_,
            &DocumentController::on_bubble_labels_toggled);
    bar->addWidget(btn_bubble_labels_);

    btn_export_bubble_pdf_ = toolbar_button(top_bar_, QStringLiteral("输出气泡到 PDF"), "toolbarButton");
    btn_export_bubble_pdf_->setEnabled(false);
    connect(btn_export_bubble_pdf_, &QPushButton::clicked, controller_,
            &DocumentController::export_bubble_pdf);
    bar->addWidget(btn_export_bubble_pdf_);

    bar->addStretch(1);

    btn_help_ = toolbar_button(top_bar_, QStringLiteral("使用说明"), "toolbarButton", help_toolbar_icon());
    connect(btn_help_, &QPushButton::clicked, this, [this] { show_usage_guide(this); });
    bar->addWidget(btn_help_);
    btn_settings_ =
        toolbar_button(top_bar_, QStringLiteral("设置"), "toolbarButton", settings_toolbar_icon());
    connect(btn_settings_, &QPushButton::clicked, this, &MainWindow::run_settings_command);
    bar->addWidget(btn_settings_);

    // The cast relies on build_central_area having installed a QVBoxLayout. Index 0 puts the bar
    // above the splitter, whose stretch of 1 takes the remaining height.
    auto* central_layout = static_cast<QVBoxLayout*>(centralWidget()->layout());
    central_layout->insertWidget(0, top_bar_);
}

// 适合页面 and 适合宽度: window-wide shortcuts (the window has no menu bar) and two
// checkable toolbar buttons whose checked state follows the page view's fit mode.
// The buttons show only their icons, side by side with narrow padding: the name and
// the shortcut are in the tooltip, and the top bar still fits the window's minimum
// width.
void MainWindow::build_fit_commands(QHBoxLayout* bar) {
    auto* group = new QWidget(top_bar_);
    group->setObjectName(QStringLiteral("fitButtons"));
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Builds one action and button pair and returns both through the reference parameters.
    // Shortcut and button share one path: a click triggers the action, and the action runs the
    // fit. The inner lambda captures only the window and the member pointer, since the other
    // parameters are gone when it runs.
    const auto make = [this, group, row](const QString& text, const QKeySequence& keys, const char* icon,
                                         void (PdfCanvas::*fit)(), QAction*& action, QPushButton*& button) {
        action = new QAction(text, this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        // An action's shortcut works only once the action is added to a widget, and no menu holds
        // this one.
        addAction(action);
        connect(action, &QAction::triggered, this, [this, fit] {
            (canvas()->*fit)();
            // A click on a button that is already checked unchecks it before the fit runs, while
            // the fit mode stays the same. Reading the mode again here restores the check even if
            // the view reports no change.
            sync_fit_buttons();
        });
        button = toolbar_button(group, QString(), "toolbarButton", toolbar_icon(QString::fromLatin1(icon)));
        // arg replaces both %1 markers, giving 4px on the left and on the right.
        button->setStyleSheet(
            QStringLiteral("padding-left: %1px; padding-right: %1px;").arg(FIT_BUTTON_PAD_PX));
        // The button has no text, so assistive tools need the name from here.
        button->setAccessibleName(text);
        button->setToolTip(QStringLiteral("%1 (%2)").arg(text, keys.toString(QKeySequence::NativeText)));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus); // the keyboard stays on the page
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        row->addWidget(button);
    };
    make(QStringLiteral("适合页面"), QKeySequence(Qt::CTRL | Qt::Key_0), "icon_fit_page",
         &PdfCanvas::fit_page_to_viewport, act_fit_page_, btn_fit_page_);
    make(QStringLiteral("适合宽度"), QKeySequence(Qt::CTRL | Qt::Key_1), "icon_fit_width",
         &PdfCanvas::fit_width_to_viewport, act_fit_width_, btn_fit_width_);
    bar->addWidget(group);
}

// Asks the panel for the view instead of calling canvas(), so a mere refresh never creates it;
// without a view both buttons are unchecked. setChecked emits no clicked signal, so this cannot
// start another fit.
void MainWindow::sync_fit_buttons() {
    const PdfCanvas* view = canvas_panel_->canvas();
    const PdfCanvas::FitMode mode = view ? view->fit_mode() : PdfCanvas::FitMode::None;
    btn_fit_page_->setChecked(mode == PdfCanvas::FitMode::Page);
    btn_fit_width_->setChecked(mode == PdfCanvas::FitMode::Width);
}

// Creates the view on first use, so callers need not wait for the deferred creation. The toolbar
// must be built by then, because the view's signals update its buttons.
PdfCanvas* MainWindow::canvas() {
    ensure_pdf_canvas();
    return canvas_panel_->canvas();
}

ResultTable* MainWindow::result_table() {
    ensure_result_table();
    return table_panel_->ensure_table();
}

void MainWindow::ensure_pdf_canvas() {
    if (canvas_ready_) {
        return;
    }
    // Set before the work, so a call to canvas() during the setup returns here instead of setting
    // up twice.
    canvas_ready_ = true;
    PdfCanvas* view = canvas_panel_->ensure_canvas();
    // Applied before the connections, so signals emitted by this step do not reach the window's
    // handlers.
    view->apply_settings(settings_);
    connect(view, &PdfCanvas::page_changed, this, &MainWindow::on_page_changed);
    connect(view, &PdfCanvas::fit_mode_changed, this, &MainWindow::sync_fit_buttons);
    // The confirm bar floats over the page as a child of the canvas.
    view->bind_float_editor(new FloatEditor(view));
    controller_->attach_canvas(view);
}

void MainWindow::ensure_result_table() {
    if (table_ready_) {
        return;
    }
    table_ready_ = true;
    auto* table = new ResultTable;
    // The table is configured and installed before the controller receives it.
    table->set_padding_rows(settings_.table_padding_rows);
    table->set_inspection_columns(settings_.inspection_columns);
    table->setMinimumWidth(TABLE_PANEL_WIDTH.low);
    table_panel_->install_table(table);
    controller_->attach_table(table);
}

// The flags are tested again because canvas() or result_table() may have built either widget
// between the show event and this call.
void MainWindow::init_deferred_widgets() {
    if (!table_ready_) {
        ensure_result_table();
    }
    if (!canvas_ready_) {
        ensure_pdf_canvas();
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!table_ready_ || !canvas_ready_) {
        // The zero timer runs after the show event has returned to the event loop. Later show
        // events start no timer once both widgets exist, and several pending timers do no harm.
        QTimer::singleShot(0, this, &MainWindow::init_deferred_widgets);
    }
}

// Without a width the stored setting applies. With sizes summing to 1400 and a width of 420 the
// splitter gets 980 and 420; with a sum of 400 the page side is held at 1 instead of going
// negative. The sum can be zero before the first layout, and then the default window width stands
// in.
void MainWindow::apply_table_panel_width(std::optional<int> width) {
    const int w = width.value_or(settings_.table_panel_width);
    int total = 0;
    for (int size : splitter_->sizes()) {
        total += size;
    }
    if (total <= 0) {
        total = DEFAULT_WINDOW_WIDTH;
    }
    splitter_->setSizes({std::max(1, total - w), w});
}

// Leaving a page with open candidates needs resolve_before_leaving to agree. If candidates are on
// page 2, the view moves to 3 and the answer is false, set_page(2) enters this function again with
// index 2, which passes the test and is reported below. The outer call then returns, so page 3 is
// never reported.
void MainWindow::on_page_changed(int index) {
    if (sheet_review_->has_candidates() && index != sheet_review_->candidates_page() &&
        !sheet_review_->resolve_before_leaving()) {
        canvas()->set_page(sheet_review_->candidates_page()); // back, which comes here again
        return;
    }
    sheet_review_->on_page_shown(index);
    controller_->on_page_changed(index);
}

// This refers to the controller's own member, which is empty without a drawing and changes when
// another is loaded. Copy it to keep a path beyond that.
const std::optional<std::filesystem::path>& MainWindow::current_pdf_path() const {
    return controller_->pdf_path();
}

} // namespace kestrona
