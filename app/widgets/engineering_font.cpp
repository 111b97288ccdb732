// Engineering symbol font: registration, font objects, style-sheet fragments and
// the status line.
#include "app/widgets/engineering_font.h"

#include "core/common/program_folders.h"

#include <QFontDatabase>
#include <QStringList>
#include <QTableWidget>

#include <system_error>

namespace kestrona {

namespace {

// Loads one font file into Qt's font database and turns the family it finds into fonts,
// style-sheet text and a status line. The outcome of the single attempt, failure included, sits in
// one process-wide record that register_engineering_font() fills. The font, style-sheet and status
// functions read the family through that call, so whichever runs first triggers the load. The
// status text also looks at the disk on each call, which lets it tell a missing file from one that
// did not load.
struct Registration {
    bool attempted = false;
    std::optional<QString> family;
};

Registration& registration() {
    static Registration state;
    return state;
}

bool font_file_exists() {
    // With the error_code overload an unreadable folder counts as "no file" instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(engineering_font_path(), ec);
}

} // namespace

// Must stay above ENGINEERING_FONT_HELP: dynamic initialisation in one source file follows the
// order of definition, and the help text copies this string.
const QString FONT_RELATIVE_PATH =
    QString::fromUtf8(SYMBOL_LIBRARY_DIR_NAME) + "/" + QString::fromUtf8(FONT_FILENAME);

const QString ENGINEERING_FONT_HELP =
    QStringList{
        QStringLiteral("用于符号库列表、尺寸列表、框选确认条等处的工程符号显示。"),
        QStringLiteral("请将字体文件放在程序目录下的「") + FONT_RELATIVE_PATH + QStringLiteral("」。"),
        QStringLiteral("未加载时回退系统字体，φ、± 等可能显示异常。"),
        QStringLiteral(
            "如有更合适的工程符号字体，可直接替换该文件（文件名须保持不变）；替换后请重启软件生效。"),
    }
        .join('\n');

std::filesystem::path engineering_font_path() {
    return symbol_library_dir() / path_from_utf8(FONT_FILENAME);
}

std::optional<QString> register_engineering_font() {
    Registration& state = registration();
    if (state.attempted) {
        return state.family;
    }
    // Set before the checks, so a missing or unusable file is remembered as well and a font added
    // later is not picked up in this run.
    state.attempted = true;
    if (!font_file_exists()) {
        return state.family;
    }
    const QString path = QString::fromStdString(path_to_utf8(engineering_font_path()));
    const int font_id = QFontDatabase::addApplicationFont(path);
    if (font_id < 0) {
        return state.family;
    }
    // A font file can register several families; the first one is used. An empty list leaves the
    // family unset, just like a failed load.
    const QStringList families = QFontDatabase::applicationFontFamilies(font_id);
    if (!families.isEmpty()) {
        state.family = families.first();
    }
    return state.family;
}

QFont engineering_font(std::optional<int> pixel_size, std::optional<double> point_size) {
    QFont font;
    if (const auto family = register_engineering_font()) {
        font.setFamily(*family);
    }
    if (pixel_size) {
        font.setPixelSize(*pixel_size);
    } else if (point_size) {
        font.setPointSizeF(*point_size);
    }
    return font;
}

QString family_css_fragment(const QString& family) {
    QString escaped = family;
    // A bare quote would end the CSS string early: the name A"B must come out as font-family:
    // "A\"B";.
    escaped.replace(QStringLiteral("\""), QStringLiteral("\\\""));
    return QStringLiteral("font-family: \"") + escaped + QStringLiteral("\";");
}

QString engineering_font_family_css() {
    const auto family = register_engineering_font();
    return family ? family_css_fragment(*family) : QString();
}

QFont apply_engineering_font_to_table(QTableWidget* table, int pixel_size) {
    const QFont font = engineering_font(pixel_size);
    if (table == nullptr) {
        return font;
    }
    table->setFont(font);
    // A font from a style sheet takes precedence over setFont(), so family and size are repeated
    // here, for 14 as "font-size: 14px;". Without a family the table keeps the style sheet it has.
    const QString fragment = engineering_font_family_css();
    if (!fragment.isEmpty()) {
        const QString size = QString::number(pixel_size);
        table->setStyleSheet(QStringLiteral("QTableWidget { ") + fragment + QStringLiteral(" font-size: ") +
                             size + QStringLiteral("px; }QTableWidget::item { ") + fragment +
                             QStringLiteral(" font-size: ") + size + QStringLiteral("px; }"));
    }
    return font;
}

EngineeringFontStatus engineering_font_status_text() {
    if (!font_file_exists()) {
        return {QStringLiteral("未找到 / ") + FONT_RELATIVE_PATH, false};
    }
    if (register_engineering_font()) {
        return {QStringLiteral("已加载 / ") + FONT_RELATIVE_PATH, true};
    }
    return {QStringLiteral("加载失败 / ") + FONT_RELATIVE_PATH, false};
}

namespace detail {
void reset_engineering_font_registration_for_testing() {
    // Clears the remembered result only; a font already added to Qt's database stays there.
    registration() = Registration{};
}
} // namespace detail

} // namespace kestrona
