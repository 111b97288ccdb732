// The failure table and the log file.
#include "app/widgets/user_messages.h"

#include <QDateTime>

#include <fstream>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <typeinfo>

#include "core/common/program_folders.h"
#include "core/pdf/pdf_error.h"
#include "core/text/utf8.h"

namespace kestrona {
namespace {

// Turns a failed action and its exception into Chinese text for the user and writes the technical
// detail to a log file. user_message() logs first and then chooses by exception type: PDF errors
// by phrases in their text, file-system errors by error code, then lack of memory, then a text
// already meant for users, and last a general sentence. The exception_ptr form rethrows to reach
// the same path. One mutex keeps log records whole, and an exception inside the logging is
// swallowed, so the user still gets the message.
const char* action_key(FailedAction action) {
    switch (action) {
    case FailedAction::OpenPdf:
        return "open-pdf";
    case FailedAction::SaveData:
        return "save-data";
    case FailedAction::ExportExcel:
        return "export-excel";
    case FailedAction::OpenExport:
        return "open-export";
    case FailedAction::ExportBubbles:
        return "export-bubbles";
    case FailedAction::SaveSettings:
        return "save-settings";
    case FailedAction::DetectGrid:
        return "detect-grid";
    case FailedAction::Recognize:
        return "recognize";
    case FailedAction::BuildLibrary:
        return "build-library";
    case FailedAction::StartUp:
        return "start-up";
    }
    // The switch has no default, so a compiler can warn when a new action has no key. This line
    // serves a value outside the enumeration.
    return "unknown";
}

// These words are put inside sentences, so they must read well before "失败" and after "无法": OpenPdf
// gives "打开 PDF失败" in the general message.
QString action_words(FailedAction action) {
    switch (action) {
    case FailedAction::OpenPdf:
        return QStringLiteral("打开 PDF");
    case FailedAction::SaveData:
        return QStringLiteral("保存尺寸数据");
    case FailedAction::ExportExcel:
        return QStringLiteral("导出 Excel");
    case FailedAction::OpenExport:
        return QStringLiteral("打开导出的表格");
    case FailedAction::ExportBubbles:
        return QStringLiteral("输出气泡 PDF");
    case FailedAction::SaveSettings:
        return QStringLiteral("保存设置");
    case FailedAction::DetectGrid:
        return QStringLiteral("识别区位网格");
    case FailedAction::Recognize:
        return QStringLiteral("识别");
    case FailedAction::BuildLibrary:
        return QStringLiteral("重建符号库");
    case FailedAction::StartUp:
        return QStringLiteral("启动");
    }
    return QStringLiteral("操作");
}

// A message core/ wrote for the user: it holds Chinese text.
bool is_user_text(std::string_view text) {
    for (char32_t c : utf8_to_u32(text)) {
        // One character from the ideographs, the CJK punctuation or the full-width forms is
        // enough; pure ASCII text never matches.
        if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF)) {
            return true;
        }
    }
    return false;
}

bool has(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

QString q(const std::filesystem::path& path) {
    return QString::fromStdString(path_to_utf8(path));
}

// The phrases are tried from top to bottom as case-sensitive substrings, and the first hit wins: a
// text with both "encrypted" and "Permission denied" gets the password message. Changing the order
// of the blocks changes what such texts produce.
QString pdf_message(FailedAction action, std::string_view what) {
    if (has(what, "password") || has(what, "encrypted")) {
        return QStringLiteral(
            "此 PDF 已加密，需要密码才能读取。请先在 PDF 阅读器中另存为不加密的 PDF，再打开。");
    }
    if (has(what, "Is a directory") || has(what, "not a regular file")) {
        return QStringLiteral("所选的不是 PDF 文件。请选择一个 .pdf 文件。");
    }
    if (has(what, "No such file") || has(what, "cannot find")) {
        return QStringLiteral("找不到这个文件，它可能已被移动或删除。请重新选择。");
    }
    if (has(what, "Permission denied")) {
        return QStringLiteral("没有读取这个文件的权限。请检查文件权限，或把它复制到其他文件夹后再打开。");
    }
    if (has(what, "no pages")) {
        return QStringLiteral("这个 PDF 没有页面，无法显示。");
    }
    if (has(what, "stack overflow") || has(what, "recursion") || has(what, "too deep")) {
        return QStringLiteral("此页的内容无法读取（图纸中的字体或图形嵌套异常）。请在 CAD 中重新导出 PDF。");
    }
    // No known phrase was found, so the action decides. Actions other than opening and bubble
    // export get a sentence about an unreadable page.
    switch (action) {
    case FailedAction::OpenPdf:
        return QStringLiteral(
            "无法打开此文件：它不是有效的 PDF，或文件已损坏。请确认它能在 PDF 阅读器中打开，"
            "或在 CAD 中重新导出。");
    case FailedAction::ExportBubbles:
        return QStringLiteral(
            "无法写出带气泡的 PDF：原图纸无法读取或已损坏。请在 CAD 中重新导出 PDF 后再试。");
    default:
        return QStringLiteral(
            "此页的内容无法读取（文件可能已损坏）。请用 PDF 阅读器确认，或在 CAD 中重新导出。");
    }
}

QString file_system_message(FailedAction action, const std::filesystem::filesystem_error& e) {
    const QString path = e.path1().empty() ? QString() : q(e.path1());
    // The colon belongs to the inserted part, so the sentence reads well with and without a path:
    // "磁盘空间不足：out。" or "磁盘空间不足。". Only the first path of the exception is shown.
    const QString where = path.isEmpty() ? QString() : QStringLiteral("：") + path;
    const std::error_code code = e.code();
    // Comparing an error_code with std::errc goes through the portable error conditions, so the
    // system's own codes match by meaning and not by number.
    if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted) {
        return QStringLiteral("没有写入权限%1。请把程序放在可以写入的文件夹中，或检查该文件夹的权限。")
            .arg(where);
    }
    if (code == std::errc::read_only_file_system) {
        return QStringLiteral("所在磁盘为只读%1。请把程序或文件放到可以写入的磁盘上。").arg(where);
    }
    if (code == std::errc::no_space_on_device) {
        return QStringLiteral("磁盘空间不足%1。请清理磁盘后重试。").arg(where);
    }
    if (code == std::errc::no_such_file_or_directory) {
        return QStringLiteral("找不到文件或文件夹%1。它可能已被移动或删除。").arg(where);
    }
    // Both values go into one arg() call, which replaces the markers in a single pass. With
    // chained calls, a "%2" inside the first value would be taken for a marker.
    return QStringLiteral("%1失败：文件无法读写%2。请确认文件没有被其他程序占用后重试。")
        .arg(action_words(action), where);
}

// The casts also match derived classes. Other exceptions are logged under the name of their
// dynamic type, whose spelling depends on the compiler.
std::string kind_of(const std::exception& e) {
    if (dynamic_cast<const pdf::PdfError*>(&e) != nullptr) {
        return "pdf";
    }
    if (dynamic_cast<const std::filesystem::filesystem_error*>(&e) != nullptr) {
        return "file-system";
    }
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) {
        return "memory";
    }
    return typeid(e).name();
}

// Created on first use, which the language makes thread-safe, so it is ready whenever the first
// failure is logged.
std::mutex& log_mutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace

std::filesystem::path failure_log_path() {
    return app_dir() / "data" / "kestrona.log";
}

// Appends one record with four tab-separated fields: local time, action key, kind and detail. The
// lock covers rotation and writing together, so two threads can neither rotate at once nor mix
// their lines.
void log_failure(FailedAction action, const std::string& kind, const std::string& detail) {
    try {
        std::lock_guard<std::mutex> lock(log_mutex());
        const std::filesystem::path path = failure_log_path();
        std::error_code ec;
        // Errors here only land in ec; if the folder cannot be made, the stream below fails to
        // open and the record is dropped without an exception.
        std::filesystem::create_directories(path.parent_path(), ec);
        // The size is checked before writing, so the file can pass the limit by its last record.
        // The rename replaces an earlier kestrona.log.1, which keeps one old log at most. If it
        // fails, writing goes on in the current file.
        if (std::filesystem::is_regular_file(path, ec) &&
            std::filesystem::file_size(path, ec) >= LOG_ROTATE_BYTES) {
            std::filesystem::path old = path;
            old += ".1";
            std::filesystem::rename(path, old, ec);
        }
        std::ofstream out(path, std::ios::app | std::ios::binary);
        std::string line = detail;
        // A line break in the detail would split the record, so each one becomes a space: "a\r\nb"
        // is written as "a", two spaces, "b". Tabs may stay, since the detail is the last field.
        for (char& c : line) {
            if (c == '\n' || c == '\r') {
                c = ' ';
            }
        }
        out << QDateTime::currentDateTime().toString(Qt::ISODate).toStdString() << '\t' << action_key(action)
            << '\t' << kind << '\t' << line << '\n';
    } catch (...) {
        // The log never stops the program.
    }
}

QString user_message(FailedAction action, const std::exception& error) {
    const std::string_view what = error.what();
    // Logged before a text is chosen, because most of the returned texts leave out the original
    // wording.
    log_failure(action, kind_of(error), std::string(what));
    if (const auto* pdf_error = dynamic_cast<const pdf::PdfError*>(&error)) {
        return pdf_message(action, pdf_error->what());
    }
    if (const auto* fs_error = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        if (!is_user_text(what)) {
            return file_system_message(action, *fs_error);
        }
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return QStringLiteral("内存不足，无法%1。请关闭其他程序后重试。").arg(action_words(action));
    }
    if (is_user_text(what)) {
        return QString::fromUtf8(what.data(), static_cast<qsizetype>(what.size()));
    }
    return QStringLiteral(
               "%1失败。详细信息已记录在 data/kestrona.log 中；如果问题反复出现，请把该文件发给技术支持。")
        .arg(action_words(action));
}

// A null pointer, or an exception not derived from std::exception, passes the try block and ends
// in the general sentence below; the empty catch-all is what keeps the latter from escaping.
QString user_message(FailedAction action, const std::exception_ptr& error) {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const std::exception& e) {
        return user_message(action, e);
    } catch (...) {
    }
    log_failure(action, "unknown", "an error that is no std::exception");
    return QStringLiteral("%1失败。详细信息已记录在 data/kestrona.log 中。").arg(action_words(action));
}

} // namespace kestrona
