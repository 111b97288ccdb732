// SidecarData: everything stored for one PDF (its entries and the margin grid of each
// page), and the top-level JSON object of its sidecar file. File access is in
// sidecar_store.h; the text form in sidecar_text.h.
//
// Plain mutable value. from_dict throws SidecarFormatError.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/store/dim_entry.h"
#include "core/store/format_error.h"
#include "core/store/page_grid.h"

namespace kestrona {

inline constexpr int SCHEMA_VERSION = 1;

struct SidecarData {
    int version = SCHEMA_VERSION;
    std::string source_pdf;               // file name (no folder) of the PDF
    std::map<int, PageGrid> grid_by_page; // zero-based page index -> grid
    std::vector<DimEntry> entries;        // the rows in table order
    // The drawing's general-tolerance class as the user chose it ("ISO 2768-m",
    // "GB/T 1804-c"); empty for none. Written only when set.
    std::string general_tolerance;

    // "version", "source_pdf", "grid_by_page" (pages ascending), "entries", then
    // "general_tolerance" when it is set.
    nlohmann::ordered_json to_dict() const;
    // Tolerant: every member falls back to its default; a non-object or members of
    // the wrong shape or type throw SidecarFormatError.
    static SidecarData from_dict(const nlohmann::ordered_json& object);

    bool operator==(const SidecarData&) const = default;
};

} // namespace kestrona
