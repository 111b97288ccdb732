// kestrona-cli eval FILE.json [--mode enhanced|strict] [--corpus DIR] [--levers LIST]
// FILE.json may also be a full-sheet list or a folder of them: then the whole-sheet
// finder's figures ("total", "sheets": cli/sheet_eval.h) come beside the box cases'.
// Reads every annotated box of an annotation file (a JSON array of cases with id,
// file, page (from 1), box, human, zone and optional zone_alt; or a sheet list, each
// dimension one case; or a folder of such files) as the application
// reads a drawn box, compares each reading and zone with what a person wrote
// (core/recognition/reading_agreement.h) and prints the misses and the agreement
// figures as JSON; a readable summary goes to stderr.
// A case's `file` is taken relative to the folder `corpus` beside the annotation
// file's folder (<dir>/../corpus/) unless absolute or --corpus names another folder.
// --mode overrides the settings' recognition mode; --levers (enhanced mode only)
// keeps some of its changes: lever numbers from 1 (EnhancedLever) separated by
// commas, or "none".
#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include <cstdint>
#include <limits>
#include <optional>

#include "cli/box_reading.h"
#include "cli/command.h"
#include "cli/sheet_eval.h"
#include "core/common/file_read.h"
#include "core/common/program_folders.h"
#include "core/recognition/pipeline.h"
#include "core/recognition/reading_agreement.h"
#include "core/settings/recognition_mode.h"
#include <fstream>
#include "core/store/grid_detect.h"
#include "core/store/grid_from_image.h"
#include "core/store/grid_zone.h"

namespace kestrona::cli {
namespace {

using Json = nlohmann::ordered_json;

// Scores the recogniser against an annotation file. The options and the whole file are checked
// first, so a malformed case stops the run before any drawing is opened. Each case then gets its
// document and page grid from a cache, is read and given a zone, and is compared with the
// annotation. A failure while reading one case becomes its reading and the run goes on. Counters
// and miss lists build up over the loop and feed both the summary and the JSON. Pages count from 1
// in the annotations and from 0 in the calls.
struct EvalCase {
    std::string id;
    std::string file;
    int page = 1;
    std::array<double, 4> box{};
    std::string human;
    std::string zone;
    std::string zone_alt;
};

// A missing key and a value of another type, such as a number or null, both give an empty string,
// so callers test for emptiness alone.
std::string text_member(const Json& c, const char* key) {
    const auto it = c.find(key);
    return it != c.end() && it->is_string() ? it->get<std::string>() : std::string();
}

constexpr std::uintmax_t MAX_ANNOTATION_BYTES = std::uintmax_t{64} << 20;

// A page number from 1 that fits an int; anything else (4294967297, 1.5, -1) none.
std::optional<int> page_number(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        return n >= 1 && n <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                   ? std::optional<int>(static_cast<int>(n))
                   : std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        return n >= 1 && n <= std::numeric_limits<int>::max() ? std::optional<int>(static_cast<int>(n))
                                                              : std::nullopt;
    }
    return std::nullopt;
}

// A sheet list ({file, page, dimensions: [{id, box, human, zone, ...}]}) as cases:
// each dimension one case on the sheet's file and page.
Json sheet_cases(const Json& sheet) {
    const auto dims = sheet.find("dimensions");
    if (dims == sheet.end() || !dims->is_array()) {
        throw std::runtime_error("a sheet list holds its dimensions as a JSON array");
    }
    Json cases = Json::array();
    for (Json c : *dims) {
        if (c.is_object()) {
            c["file"] = sheet.value("file", Json());
            c["page"] = sheet.value("page", Json());
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

std::vector<EvalCase> read_case_file(const std::filesystem::path& path) {
    // A regular file of bounded size only: a device or FIFO would be read forever.
    const FileRead file = read_regular_file(path, MAX_ANNOTATION_BYTES);
    if (!file.ok()) {
        throw std::runtime_error("cannot read " + path_to_utf8(path) +
                                 (file.status == FileRead::Status::not_regular ? ": not a regular file"
                                  : file.status == FileRead::Status::too_large ? ": larger than 64 MB"
                                                                               : ""));
    }
    Json root;
    try {
        root = Json::parse(file.content);
    } catch (const std::exception& e) {
        throw std::runtime_error("not a JSON annotation file: " + path_to_utf8(path) + ": " + e.what());
    }
    if (root.is_object() && root.contains("dimensions")) {
        root = sheet_cases(root);
    }
    if (!root.is_array()) {
        throw std::runtime_error("an annotation file holds a JSON array of cases: " + path_to_utf8(path));
    }
    std::vector<EvalCase> cases;
    for (const Json& c : root) {
        const auto box = c.find("box");
        const auto page = c.find("page");
        if (!c.is_object() || box == c.end() || !box->is_array() || box->size() != 4 || page == c.end() ||
            !page_number(*page) || text_member(c, "file").empty()) {
            throw std::runtime_error("case " + std::to_string(cases.size() + 1) +
                                     " needs file, page (from 1) and box [x0, y0, x1, y1]");
        }
        EvalCase e;
        e.id = text_member(c, "id");
        e.file = text_member(c, "file");
        if (e.file.find('\0') != std::string::npos) {
            throw std::runtime_error("case " + std::to_string(cases.size() + 1) +
                                     ": the file name holds a NUL character");
        }
        e.page = *page_number(*page);
        for (std::size_t i = 0; i < 4; ++i) {
            if (!(*box)[i].is_number()) {
                throw std::runtime_error("case " + e.id + ": box values must be numbers");
            }
            e.box[i] = (*box)[i].get<double>();
        }
        e.human = text_member(c, "human");
        e.zone = text_member(c, "zone");
        e.zone_alt = text_member(c, "zone_alt");
        cases.push_back(std::move(e));
    }
    return cases;
}

// The cases of one annotation file, or of every .json file of a folder in name order
// (a folder of sheet lists; its README and other files are not read).
std::vector<EvalCase> read_cases(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) {
        return read_case_file(path);
    }
    std::vector<std::filesystem::path> files;
    for (const auto& item : std::filesystem::directory_iterator(path, ec)) {
        if (item.path().extension() == ".json") {
            files.push_back(item.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<EvalCase> cases;
    for (const auto& f : files) {
        std::vector<EvalCase> more = read_case_file(f);
        cases.insert(cases.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return cases;
}

EnhancedLevers parse_levers(const std::string& text) {
    if (text == "none") {
        return 0;
    }
    const std::string usage = "--levers takes numbers 1-" + std::to_string(ENHANCED_LEVER_COUNT) +
                              " separated by commas, or none: " + text;
    EnhancedLevers levers = 0;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        if (part.empty() || part.size() > 2 ||
            !std::all_of(part.begin(), part.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
            throw UsageError(usage);
        }
        const int n = std::stoi(part);
        if (n < 1 || n > ENHANCED_LEVER_COUNT) {
            throw UsageError(usage);
        }
        levers |= lever_bit(n - 1);
    }
    return levers;
}

Json lever_list(EnhancedLevers levers) {
    Json out = Json::array();
    for (int i = 0; i < ENHANCED_LEVER_COUNT; ++i) {
        if (levers & lever_bit(i)) {
            out.push_back(i + 1);
        }
    }
    return out;
}

// With nothing to count the ratio is 0, which avoids a division by zero for an empty annotation
// file or one without zones.
double ratio(int part, int whole) {
    return whole == 0 ? 0.0 : static_cast<double>(part) / whole;
}

// Documents and grids, opened once per file and page.
class CorpusCache {
  public:
    const pdf::Document& document(const std::filesystem::path& path) {
        auto& slot = docs_[path_to_utf8(path)];
        if (!slot) {
            slot = std::make_unique<pdf::Document>(pdf::Document::open(path));
        }
        return *slot;
    }
    // With `routes` (the enhanced mode's grid levers), labels that are not text are
    // read from the margins' image and the cells from the frame's ticks.
    const PageGrid& grid(const std::filesystem::path& path, int page,
                         const std::optional<GridRoutes>& routes) {
        const std::string key = path_to_utf8(path) + "#" + std::to_string(page);
        auto it = grids_.find(key);
        if (it == grids_.end()) {
            const pdf::Document& doc = document(path);
            it = grids_
                     .emplace(key,
                              routes ? read_page_grid(doc, page, *routes).grid : detect_page_grid(doc, page))
                     .first;
        }
        return it->second;
    }

  private:
    std::map<std::string, std::unique_ptr<pdf::Document>> docs_;
    std::map<std::string, PageGrid> grids_;
};

// The folder `corpus` beside the annotation file's folder (or beside the folder
// above it, as for the sheet lists in annotations/sheets/); the first when neither is.
std::filesystem::path default_corpus(const std::filesystem::path& file) {
    const std::filesystem::path named = file.has_filename() ? file : file.parent_path();
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::is_directory(named, ec) ? named : named.parent_path();
    const std::filesystem::path beside = folder / ".." / "corpus";
    const std::filesystem::path above = folder / ".." / ".." / "corpus";
    return !std::filesystem::is_directory(beside, ec) && std::filesystem::is_directory(above, ec) ? above
                                                                                                  : beside;
}

int run_eval(Invocation& inv) {
    const std::filesystem::path file = path_from_utf8(inv.take_positional("FILE.json"));
    const std::optional<std::string> mode_text = inv.take_option("--mode");
    const std::optional<std::string> corpus_text = inv.take_option("--corpus");
    const std::optional<std::string> levers_text = inv.take_option("--levers");
    inv.expect_done();

    const AppSettings settings = settings_with_mode_option(mode_text);
    // Sheet lists: the finder's figures over whole pages, and each listed dimension
    // read as a drawn box (the levers apply to the boxes).
    std::optional<Json> found;
    if (is_sheet_list(file)) {
        found = eval_sheet_lists(file, settings,
                                 corpus_text ? std::optional(path_from_utf8(*corpus_text)) : std::nullopt);
    }
    const RecognitionMode mode = recognition_mode(settings);
    const EnhancedLevers levers = levers_text ? parse_levers(*levers_text) : ALL_ENHANCED_LEVERS;

    const std::vector<EvalCase> cases = read_cases(file);
    const std::filesystem::path corpus = corpus_text ? path_from_utf8(*corpus_text) : default_corpus(file);

    std::optional<GridRoutes> grid_routes;
    if (mode == RecognitionMode::Enhanced) {
        grid_routes = GridRoutes{(levers & LEVER_GRID_IMAGES) != 0, (levers & LEVER_GRID_TICKS) != 0};
    }
    CorpusCache cache;
    int agreed = 0;
    int zone_cases = 0;
    int zone_agreed = 0;
    Json misses = Json::array();
    Json zone_misses = Json::array();
    for (const EvalCase& c : cases) {
        const std::filesystem::path pdf_path =
            path_from_utf8(c.file).is_absolute() ? path_from_utf8(c.file) : corpus / path_from_utf8(c.file);
        std::string reading;
        std::string zone;
        try {
            const pdf::Document& doc = cache.document(pdf_path);
            if (c.page > doc.page_count()) {
                throw std::runtime_error("no page " + std::to_string(c.page));
            }
            reading = read_drawn_box(doc, c.page - 1, c.box, settings, levers).text;
            zone = zone_for_bbox(c.box, cache.grid(pdf_path, c.page - 1, grid_routes));
        } catch (const std::exception& e) {
            reading = std::string("(error: ") + e.what() + ")";
            zone = UNKNOWN_ZONE;
        }
        if (reading_agrees(reading, c.human)) {
            ++agreed;
        } else {
            misses.push_back({{"id", c.id}, {"human", c.human}, {"reading", reading}});
            std::cerr << "miss  " << c.id << ": read \"" << reading << "\", expected \"" << c.human << "\"\n";
        }
        if (!c.zone.empty()) {
            ++zone_cases;
            if (zone_agrees(zone, c.zone, c.zone_alt)) {
                ++zone_agreed;
            } else {
                zone_misses.push_back({{"id", c.id}, {"zone", c.zone}, {"reading", zone}});
                std::cerr << "zone  " << c.id << ": read " << zone << ", expected " << c.zone << "\n";
            }
        }
    }
    const int total = static_cast<int>(cases.size());
    std::cerr << "mode " << recognition_mode_key(mode) << ": " << agreed << " of " << total << " read right ("
              << static_cast<int>(ratio(agreed, total) * 1000.0 + 0.5) / 10.0 << " %), zones " << zone_agreed
              << " of " << zone_cases << " ("
              << static_cast<int>(ratio(zone_agreed, zone_cases) * 1000.0 + 0.5) / 10.0 << " %)\n";
    Json out = {{"file", path_to_utf8(file)},
                {"mode", std::string(recognition_mode_key(mode))},
                {"levers", mode == RecognitionMode::Enhanced ? lever_list(levers) : Json::array()},
                {"cases", total},
                {"agreed", agreed},
                {"agreement", ratio(agreed, total)},
                {"zone_cases", zone_cases},
                {"zone_agreed", zone_agreed},
                {"zone_agreement", ratio(zone_agreed, zone_cases)},
                {"misses", misses},
                {"zone_misses", zone_misses}};
    if (found) {
        out["path"] = (*found)["path"];
        out["total"] = (*found)["total"];
        out["sheets"] = (*found)["sheets"];
    }
    print_json(out);
    return 0;
}

// Constructing this object is what registers run_eval under the name "eval"; nothing else in this
// file refers to the function.
const CommandRegistrar
    registrar("eval", "eval FILE.json [--mode enhanced|strict] [--corpus DIR] [--levers LIST]", run_eval);

} // namespace
} // namespace kestrona::cli
