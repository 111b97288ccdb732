// DocumentController: the open drawing's general tolerance class (未注公差等级).
// The class stored in the sidecar goes to the table when the drawing opens; the
// table's choice is stored and saved; with the inspection columns on and no class
// stored, the first page's text is searched in the background for a note such as
// "未注公差按 GB/T 1804-m", and the class found is offered (never applied unasked).
#include "app/window/document_controller.h"

#include <string>

#include "app/window/main_window.h"
#include "app/table/result_table.h"
#include "app/widgets/run_in_thread.h"
#include "core/recognition/page_reading.h"

namespace kestrona {
namespace {

// The page's text as plain lines: the spans of a line joined, one line per row.
std::string plain_text(const pdf::TextLayer& layer) {
    std::string text;
    for (const pdf::TextBlock& block : layer.blocks) {
        for (const pdf::TextLine& line : block.lines) {
            for (const pdf::TextSpan& span : line.spans) {
                text += span.text;
            }
            text += '\n';
        }
    }
    return text;
}

} // namespace

GeneralTolerance DocumentController::general_tolerance() const {
    if (!sidecar_) {
        return {};
    }
    return parse_general_tolerance(sidecar_->general_tolerance).value_or(GeneralTolerance{});
}

void DocumentController::apply_general_tolerance_on_open() {
    ++open_serial_;
    table_->set_general_tolerance_suggestion(std::nullopt);
    table_->set_general_tolerance(general_tolerance());
    offer_general_tolerance_from_notes();
}

void DocumentController::on_general_tolerance_chosen(const QString& name) {
    if (!sidecar_) {
        return;
    }
    sidecar_->general_tolerance = name.toStdString();
    save_sidecar_now();
}

void DocumentController::offer_general_tolerance_from_notes() {
    if (!pdf_open() || !sidecar_ || !table_ || !window_.settings().inspection_columns) {
        return;
    }
    if (parse_general_tolerance(sidecar_->general_tolerance) || notes_read_serial_ == open_serial_) {
        return; // a class is stored, or this drawing's notes are read already
    }
    notes_read_serial_ = open_serial_;
    const int serial = open_serial_;
    const std::filesystem::path path = *path_;
    run_in_thread(
        this,
        [path] {
            const pdf::Document copy = pdf::Document::open(path);
            PageReading reading = cached_page_reading(copy, 0);
            return find_general_tolerance_note(plain_text(reading.text_layer()));
        },
        [this, serial](TaskResult<std::optional<GeneralTolerance>> result) {
            if (serial != open_serial_ || !table_) {
                return;
            }
            // A drawing that cannot be read here has no offer; opening it reported
            // its real trouble already.
            const bool stored = sidecar_ && parse_general_tolerance(sidecar_->general_tolerance);
            if (!result.is_error() && result.value() && !stored) {
                table_->set_general_tolerance_suggestion(result.value());
            }
            emit general_tolerance_notes_read(serial);
        });
}

} // namespace kestrona
