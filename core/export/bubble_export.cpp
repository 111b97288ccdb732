// The bubble PDF: geometry per entry and the copy written through a temporary file.
#include "core/export/bubble_export.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <system_error>

#include "core/geometry/oriented_box.h"
#include "core/geometry/recognition_outcome.h"
#include "core/text/unicode_text.h"
#include "core/store/entry_rules.h"
#include "core/store/file_io.h"
#include "core/store/sidecar_pointer.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;
// Numbers the table's rows, works out a circle and a turned label for each row that has a box, and
// draws them into a copy of the PDF. export_bubbles_to_pdf() groups the items by page and asks the
// painter for each label's bounds at its font size, which bubble_mark_for_item() needs to centre
// the number. The changed document is then saved through a temporary file, so the destination must
// not be the source.
constexpr double PI = 3.14159265358979323846;

OrientedBox oriented_box_of(const DimEntry& e) {
    return oriented_box_from_entry_fields(BBox{e.bbox[0], e.bbox[1], e.bbox[2], e.bbox[3]}, e.angle, e.box_cx,
                                          e.box_cy, e.box_w, e.box_h);
}

double text_angle_of(const OrientedBox& ob) {
    return std::abs(ob.angle) < ORIENTED_BOX_AXIS_ALIGNED_TOL_DEG ? 0.0 : ob.angle;
}

bool is_same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // equivalent() also recognises links to the same file, but it needs an existing one; for a new
    // destination the normalised paths are compared instead.
    if (fs::exists(b, ec) && fs::equivalent(a, b, ec)) {
        return true;
    }
    return fs::weakly_canonical(fs::absolute(a), ec) == fs::weakly_canonical(fs::absolute(b), ec);
}

// Items grouped by page in the order of each page's first appearance, list order
// within a page; pages outside the document are dropped.
std::vector<std::pair<int, std::vector<const BubbleItem*>>>
group_by_page(const std::vector<BubbleItem>& items, int page_count) {
    std::vector<std::pair<int, std::vector<const BubbleItem*>>> groups;
    for (const auto& item : items) {
        const int page = item.entry.page;
        if (page < 0 || page >= page_count) {
            continue;
        }
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == page; });
        if (it == groups.end()) {
            groups.emplace_back(page, std::vector<const BubbleItem*>{});
            // emplace_back may have moved the groups, so the iterator is taken afresh.
            it = groups.end() - 1;
        }
        // The groups hold pointers into the caller's list, which has to outlive them unchanged.
        it->second.push_back(&item);
    }
    return groups;
}

// A copy of the document without the source's sidecar pointer, so that opening
// the copy never takes the source's rows over.
void drop_sidecar_pointer(pdf::Document& doc) {
    const auto keywords = doc.keywords();
    // Keywords without the prefix are left exactly as the source has them.
    if (keywords && keywords->find(SIDECAR_META_PREFIX) != std::string::npos) {
        doc.set_keywords(keywords_without_sidecar_key(keywords));
    }
}

} // namespace

std::vector<BubbleItem> bubble_items_for_entries(const std::vector<DimEntry>& entries) {
    std::vector<BubbleItem> items;
    int number = 0;
    for (const auto& entry : entries) {
        if (!is_persistable_text(entry.text)) {
            continue;
        }
        // Counted before the box is checked, so a row without a box still uses up its number: if
        // the second of three rows has none, the bubbles read 1 and 3.
        ++number;
        if (entry.has_bbox()) {
            items.push_back({entry, number});
        }
    }
    return items;
}

double bubble_font_size_for_item(const BubbleItem& item) {
    const BubbleCircle circle = bubble_circle_for_box(oriented_box_of(item.entry));
    return bubble_label_font_px(circle.diameter, std::to_string(item.number));
}

pdf::BubbleMark bubble_mark_for_item(const BubbleItem& item, const Rect& bounds) {
    const OrientedBox ob = oriented_box_of(item.entry);
    const BubbleCircle circle = bubble_circle_for_box(ob);
    pdf::BubbleMark mark;
    mark.centre = {circle.cx, circle.cy};
    mark.radius = circle.diameter / 2.0;
    // The outline grows with the circle but stays at least 1 point wide: diameter 20 gives 1.6,
    // while diameter 10 would give 0.8 and gets 1.
    mark.line_width = std::max(BUBBLE_MIN_LINE_WIDTH, BUBBLE_LINE_WIDTH_RATIO * circle.diameter);
    mark.label = std::to_string(item.number);
    // Has to equal the result of bubble_font_size_for_item(), because the caller measured the
    // bounds at that size; both use the same diameter and label.
    mark.font_size = bubble_label_font_px(circle.diameter, mark.label);
    mark.text_angle = text_angle_of(ob);
    mark.color = BUBBLE_COLOR;
    // The centre of the laid-out text's bounds, turned with the text, lands on the
    // circle's centre: origin = centre − R(angle) · bounds centre.
    const double bx = (bounds.x0 + bounds.x1) / 2.0;
    const double by = (bounds.y0 + bounds.y1) / 2.0;
    const double a = mark.text_angle * PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    // At 90 degrees, a bounds centre of (4, -3) turns into the offset (3, 4), so the origin lies 3
    // to the left of the circle's centre and 4 above it.
    mark.text_origin = {circle.cx - (c * bx - s * by), circle.cy - (s * bx + c * by)};
    return mark;
}

int export_bubbles_to_pdf(const std::filesystem::path& source, const std::filesystem::path& destination,
                          const std::vector<BubbleItem>& items) {
    if (items.empty()) {
        return 0;
    }
    if (is_same_file(source, destination)) {
        throw std::invalid_argument(BUBBLE_SAME_FILE_MESSAGE);
    }
    auto doc = pdf::Document::open(source);
    int drawn = 0;
    {
        // The painter has a block of its own so that it is gone before the document is changed
        // further and saved.
        pdf::BubblePainter painter(doc);
        for (const auto& [page, page_items] : group_by_page(items, doc.page_count())) {
            std::vector<pdf::BubbleMark> marks;
            for (const BubbleItem* item : page_items) {
                const double size = bubble_font_size_for_item(*item);
                marks.push_back(
                    bubble_mark_for_item(*item, painter.label_bounds(std::to_string(item->number), size)));
            }
            painter.draw(page, marks);
            drawn += static_cast<int>(marks.size());
        }
    }
    drop_sidecar_pointer(doc);
    // Made absolute so that a bare file name also has a parent folder.
    const fs::path target = fs::absolute(destination);
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path());
    }
    replace_file_atomically(target, [&](const fs::path& temp) {
        doc.save(temp, pdf::SaveOptions{false, 4, true});
    });
    return drawn;
}

} // namespace kestrona
