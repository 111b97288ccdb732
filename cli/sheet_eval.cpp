// Sheet lists: reading them, finding each page's dimensions, matching and figures.
#include "cli/sheet_eval.h"

#include <algorithm>
#include <iostream>

#include "cli/command.h"
#include "core/boxes/sheet_dimensions.h"
#include "core/boxes/sheet_matching.h"
#include "core/common/file_read.h"
#include "core/common/program_folders.h"
#include "core/pdf/document.h"
#include "core/recognition/reading_agreement.h"
#include "core/settings/recognition_mode.h"

namespace kestrona::cli {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Scores the dimension finder against hand-made lists. eval_sheet_lists gathers the list files and
// passes each parsed one to eval_one, which opens the drawing, finds the page's dimensions, pairs
// them with the listed boxes and compares text and zone for the pairs. Raw counts go into a Counts
// per page and are added to a shared total; ratios are formed only when printing. Progress lines
// go to stderr, so stdout carries nothing but the final JSON. An exception on one sheet ends the
// whole run before that JSON is printed.
constexpr std::uintmax_t MAX_LIST_BYTES = std::uintmax_t{64} << 20;

std::optional<Json> read_json(const fs::path& path) {
    // The size limit passed here is 64 MiB. A file that can't be read and one that doesn't parse
    // both come back as nullopt, so callers can't tell them apart.
    const FileRead file = read_regular_file(path, MAX_LIST_BYTES);
    if (!file.ok()) {
        return std::nullopt;
    }
    try {
        return Json::parse(file.content);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool is_list_object(const Json& j) {
    return j.is_object() && j.contains("dimensions") && j["dimensions"].is_array();
}

// A missing member and one that isn't a string both give an empty string, so a numeric id is
// reported as "".
std::string text_member(const Json& c, const char* key) {
    const auto it = c.find(key);
    return it != c.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Within one page, read_right and zone_cases never exceed matched, and zone_agreed never exceeds
// zone_cases, because eval_one raises them only for matched dimensions.
struct Counts {
    int listed = 0, found = 0, matched = 0, read_right = 0, zone_cases = 0, zone_agreed = 0;

    void add(const Counts& o) {
        listed += o.listed;
        found += o.found;
        matched += o.matched;
        read_right += o.read_right;
        zone_cases += o.zone_cases;
        zone_agreed += o.zone_agreed;
    }
};

double share(int part, int whole) {
    // An empty whole gives 0 rather than a division by zero, so a page with nothing listed shows a
    // recall of 0.
    return whole == 0 ? 0.0 : static_cast<double>(part) / whole;
}

Json figures(const Counts& c) {
    return {{"listed", c.listed},
            {"found", c.found},
            {"matched", c.matched},
            {"read_right", c.read_right},
            {"zone_cases", c.zone_cases},
            {"zone_agreed", c.zone_agreed},
            {"recall", share(c.matched, c.listed)},
            {"precision", share(c.matched, c.found)},
            {"read_right_share", share(c.read_right, c.listed)},
            {"zone_agreement", share(c.zone_agreed, c.zone_cases)}};
}

double percent(int part, int whole) {
    // Rounds to one decimal by adding a half and cutting off: 2 of 3 gives 667.17, then 667, then
    // 66.7. This works because counts are not negative.
    return static_cast<int>(share(part, whole) * 1000.0 + 0.5) / 10.0;
}

BBox box_of(const Json& b) {
    if (!b.is_array() || b.size() != 4 || !b[0].is_number() || !b[1].is_number() || !b[2].is_number() ||
        !b[3].is_number()) {
        throw std::runtime_error("a listed dimension needs box [x0, y0, x1, y1]");
    }
    return {b[0].get<double>(), b[1].get<double>(), b[2].get<double>(), b[3].get<double>()};
}

Json eval_one(const fs::path& list_path, const Json& list, const AppSettings& settings,
              const fs::path& corpus, Counts& counts) {
    const std::string file = text_member(list, "file");
    const auto page_it = list.find("page");
    if (file.empty() || page_it == list.end() || !page_it->is_number_integer() || page_it->get<int>() < 1) {
        throw std::runtime_error(path_to_utf8(list_path) + ": needs file and page (from 1)");
    }
    const int page = page_it->get<int>();
    std::vector<BBox> listed;
    for (const Json& d : list["dimensions"]) {
        // A missing box becomes null here, which box_of refuses with its own message. The listed
        // vector keeps the order of the list, which the index i below relies on.
        listed.push_back(box_of(d.value("box", Json())));
    }
    const fs::path pdf =
        path_from_utf8(file).is_absolute() ? path_from_utf8(file) : corpus / path_from_utf8(file);
    const auto doc = pdf::Document::open(pdf);
    // The page is still 1-based here, so the last page equals page_count; find_dimensions gets it
    // 0-based.
    if (page > doc.page_count()) {
        throw std::runtime_error(path_to_utf8(list_path) + ": no page " + std::to_string(page));
    }
    const SheetResult result = find_dimensions(doc, page - 1, settings);
    std::vector<BBox> found;
    for (const SheetCandidate& c : result.candidates) {
        found.push_back(c.box);
    }
    // One entry per listed box: empty when nothing matched, else an index into found. As found is
    // filled in candidate order, the same index also picks from result.candidates.
    const auto matches = match_sheet_boxes(listed, found);
    Counts c;
    c.listed = static_cast<int>(listed.size());
    c.found = static_cast<int>(found.size());
    Json missed = Json::array(), misread = Json::array(), zones = Json::array(), extra = Json::array();
    std::vector<bool> used(found.size(), false);
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const Json& d = list["dimensions"][i];
        if (!matches[i]) {
            missed.push_back({{"id", text_member(d, "id")}, {"human", text_member(d, "human")}});
            // A missed dimension is judged neither for text nor for zone. It still lowers the
            // read-right share, which is taken of all listed: with 10 listed, 8 matched and 6 read
            // right, recall is 0.8 and read right 0.6.
            continue;
        }
        const SheetCandidate& f = result.candidates[*matches[i]];
        used[*matches[i]] = true;
        ++c.matched;
        if (reading_agrees(f.text, text_member(d, "human"))) {
            ++c.read_right;
        } else {
            misread.push_back(
                {{"id", text_member(d, "id")}, {"human", text_member(d, "human")}, {"reading", f.text}});
        }
        const std::string zone = text_member(d, "zone");
        // Dimensions listed without a zone are left out of the zone agreement instead of counting
        // as misses.
        if (!zone.empty()) {
            ++c.zone_cases;
            if (zone_agrees(f.zone, zone, text_member(d, "zone_alt"))) {
                ++c.zone_agreed;
            } else {
                zones.push_back({{"id", text_member(d, "id")}, {"zone", zone}, {"reading", f.zone}});
            }
        }
    }
    for (std::size_t k = 0; k < found.size(); ++k) {
        // Candidates that no listed dimension claimed; these are what lowers precision.
        if (!used[k]) {
            const SheetCandidate& f = result.candidates[k];
            extra.push_back(
                {{"text", f.text}, {"box", Json::array({f.box.x0, f.box.y0, f.box.x1, f.box.y1})}});
        }
    }
    std::cerr << path_to_utf8(list_path.filename()) << ": recall " << percent(c.matched, c.listed)
              << " %, precision " << percent(c.matched, c.found) << " %, read right "
              << percent(c.read_right, c.listed) << " %, zones " << percent(c.zone_agreed, c.zone_cases)
              << " % (" << c.listed << " listed, " << c.found << " found)\n";
    // Adding counts, not ratios, weighs each dimension equally in the total: pages with 1 of 1 and
    // 5 of 10 matched give 6 of 11, about 54.5 %, not the mean of 75 %.
    counts.add(c);
    Json out = {{"list", path_to_utf8(list_path.filename())}, {"file", file}, {"page", page}};
    out.update(figures(c));
    out["missed"] = missed;
    out["misread"] = misread;
    out["zone_misses"] = zones;
    out["extra"] = extra;
    return out;
}

} // namespace

bool is_sheet_list(const fs::path& path) {
    std::error_code ec;
    // A folder is accepted without a look inside; its files are checked one by one in
    // eval_sheet_lists.
    if (fs::is_directory(path, ec)) {
        return true;
    }
    const auto j = read_json(path);
    return j && is_list_object(*j);
}

int eval_sheet_lists(const fs::path& path, const AppSettings& settings,
                     const std::optional<fs::path>& corpus) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        // Subfolders are not entered, and the extension must be exactly ".json". Directory order
        // is unspecified, so the sort below keeps the output the same from run to run.
        for (const auto& entry : fs::directory_iterator(path)) {
            if (entry.path().extension() == ".json") {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
    } else {
        files.push_back(path);
    }
    const fs::path folder = fs::is_directory(path, ec) ? path : path.parent_path();
    Counts total;
    Json sheets = Json::array();
    for (const fs::path& f : files) {
        const auto j = read_json(f);
        if (!j || !is_list_object(*j)) {
            // One unsuitable .json file in a folder stops the run instead of being skipped, so the
            // totals can't silently leave a sheet out.
            throw std::runtime_error("not a sheet list: " + path_to_utf8(f));
        }
        // Lists lie in annotations/sheets/, the drawings in corpus/ beside annotations/.
        const fs::path drawings = corpus ? *corpus : folder / ".." / ".." / "corpus";
        sheets.push_back(eval_one(f, *j, settings, drawings, total));
    }
    std::cerr << "mode " << recognition_mode_key(recognition_mode(settings)) << ", all sheets: recall "
              << percent(total.matched, total.listed) << " %, precision "
              << percent(total.matched, total.found) << " %, read right "
              << percent(total.read_right, total.listed) << " %, zones "
              << percent(total.zone_agreed, total.zone_cases) << " %\n";
    Json out = {{"path", path_to_utf8(path)},
                {"mode", std::string(recognition_mode_key(recognition_mode(settings)))}};
    out["total"] = figures(total);
    out["sheets"] = sheets;
    print_json(out);
    // The result is 0 however low the figures are; failures leave by exception. A folder without
    // lists prints zero totals.
    return 0;
}

} // namespace kestrona::cli
