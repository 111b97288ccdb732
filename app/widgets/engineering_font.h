// Engineering symbol font: the user-supplied font file in the symbol library
// folder that shows dimension texts (φ, ±, °, 丨 and tolerance symbols) in the
// table, the confirm bar and the symbol pages. The file is registered once per
// run; without it every caller falls back to the default family.
// GUI thread only (the registration state is process-wide, written once).
// Nothing here throws.
#pragma once

#include <QFont>
#include <QString>

#include <filesystem>
#include <optional>

class QTableWidget;

namespace kestrona {

inline constexpr const char* FONT_FILENAME = "符号库界面字体.ttf";

// "符号库/符号库界面字体.ttf": the font's place as the user is told about it.
extern const QString FONT_RELATIVE_PATH;

// Help text beside the font status in the symbol library page (four lines).
extern const QString ENGINEERING_FONT_HELP;

// Absolute path of the font file: symbol_library_dir() / FONT_FILENAME.
std::filesystem::path engineering_font_path();

// Registers the font file with the application font database on the first call
// and returns its family (none when missing or unusable). Later calls return the
// remembered result without touching the disk.
std::optional<QString> register_engineering_font();

// A font of the registered family, or of a fresh QFont's default family. The pixel
// size wins over the point size; with neither, the size is left alone.
QFont engineering_font(std::optional<int> pixel_size = std::nullopt,
                       std::optional<double> point_size = std::nullopt);

// `font-family: "Family";` for style sheets, empty when no family is registered.
QString engineering_font_family_css();

// The fragment for a given family name; double quotes in it get a backslash.
QString family_css_fragment(const QString& family);

// Sets the engineering font at pixel_size on the table and, with a registered
// family, replaces the table's style sheet so items use it too. Returns the font,
// which the caller also sets on every cell item.
QFont apply_engineering_font_to_table(QTableWidget* table, int pixel_size = 14);

struct EngineeringFontStatus {
    QString text; // "已加载 / 符号库/符号库界面字体.ttf" and the like
    bool loaded = false;
};

// Status line for the settings dialog's symbol library page.
EngineeringFontStatus engineering_font_status_text();

namespace detail {
// Forgets the registration attempt so a test can run it again in the same process.
void reset_engineering_font_registration_for_testing();
} // namespace detail

} // namespace kestrona
