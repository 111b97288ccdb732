// What the user reads when an operation fails: one table from the failures of
// core/ (PDF, file system, workbook, memory) to Chinese messages that say what
// happened and what to do. A raw English what() never reaches a toast or a dialog;
// the technical detail goes to the log file "data/kestrona.log" (rotated at 1 MB,
// with the action, the error's kind and its message: paths, never a drawing's
// content).
//
// Messages that core/ already writes for the user (Chinese texts, such as the
// cell map's or the export's) pass through unchanged.
//
// GUI thread or any thread (the log is written under a lock). Never throws.
#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <filesystem>

namespace kestrona {

// The operation that failed; it chooses the wording where the cause alone does not.
enum class FailedAction {
    OpenPdf,
    SaveData,
    ExportExcel,
    OpenExport,
    ExportBubbles,
    SaveSettings,
    DetectGrid,
    Recognize,
    BuildLibrary,
    StartUp,
};

// The message for the user, after logging the detail.
QString user_message(FailedAction action, const std::exception_ptr& error);
QString user_message(FailedAction action, const std::exception& error);

// The log file: data/kestrona.log in the program folder.
std::filesystem::path failure_log_path();
// Appends one line; past LOG_ROTATE_BYTES the file becomes kestrona.log.1 first.
void log_failure(FailedAction action, const std::string& kind, const std::string& detail);

inline constexpr std::uintmax_t LOG_ROTATE_BYTES = 1024 * 1024;

} // namespace kestrona
