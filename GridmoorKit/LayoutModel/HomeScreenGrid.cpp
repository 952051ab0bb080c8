#include "LayoutModel/HomeScreenGrid.hpp"

#include <algorithm>
#include <array>
#include <numeric>
#include <string_view>

namespace gridmoor::HomeScreenGrid {

namespace {

bool isWidget(const plist::Dictionary& entry) {
    if (entry.contains("gridSize")) return true;
    const plist::Value* element = entry.find("elementType");
    const std::string* type = element ? element->asString() : nullptr;
    return type && (*type == "widget" || *type == "widgetStack");
}

class Occupancy {
public:
    bool isFree(int row, int column, Span span) const {
        for (int r = row; r < row + span.rows; ++r) {
            for (int c = column; c < column + span.columns; ++c) {
                if (r < static_cast<int>(cells_.size()) && cells_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]) return false;
            }
        }
        return true;
    }

    void take(const Position& position) {
        const auto last = static_cast<std::size_t>(position.row + position.span.rows);
        if (cells_.size() < last) cells_.resize(last, {});
        for (int r = position.row; r < position.row + position.span.rows; ++r) {
            for (int c = position.column; c < position.column + position.span.columns; ++c) {
                cells_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = true;
            }
        }
    }

    Position place(Span span) {
        // A block is tried at every row from the top; within a row, at every column where it
        // fits whole: a 1-wide icon anywhere, a 2-wide widget in either half, a 4-wide at 0.
        for (int row = 0;; ++row) {
            for (int column = 0; column + span.columns <= columns; column += span.columns) {
                if (isFree(row, column, span)) {
                    const Position position{row, column, span};
                    take(position);
                    return position;
                }
            }
        }
    }

private:
    std::vector<std::array<bool, columns>> cells_;
};

}  // namespace

Span span(const IconItem& item) {
    const IconItem::Other* other = item.other();
    const plist::Dictionary* entry = other ? other->raw.asDictionary() : nullptr;
    if (!entry || !isWidget(*entry)) return {};
    const plist::Value* size = entry->find("gridSize");
    const std::string* name = size ? size->asString() : nullptr;
    if (name && *name == "medium") return {4, 2};
    if (name && *name == "large") return {4, 4};
    return {2, 2};
}

std::size_t slotsUsed(const IconList& items) {
    return std::accumulate(items.begin(), items.end(), std::size_t{0},
                           [](std::size_t sum, const IconItem& item) { return sum + static_cast<std::size_t>(span(item).slotCount()); });
}

std::vector<Position> arrange(const IconList& items) {
    Occupancy grid;
    std::vector<Position> positions;
    positions.reserve(items.size());
    for (const IconItem& item : items) positions.push_back(grid.place(span(item)));
    return positions;
}

std::vector<Position> arrange(const std::vector<Span>& spans) {
    Occupancy grid;
    std::vector<Position> positions;
    positions.reserve(spans.size());
    for (const Span& block : spans) positions.push_back(grid.place(block));
    return positions;
}

int rowsReached(const std::vector<Position>& positions) {
    int reached = 0;
    for (const Position& p : positions) reached = std::max(reached, p.row + p.span.rows);
    return reached;
}

}  // namespace gridmoor::HomeScreenGrid
