#include "LayoutModel/HomeScreenGrid.hpp"

#include <algorithm>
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

// Which slots of a page are taken, row by row; rows are added as blocks reach down.
class Occupancy {
public:
    explicit Occupancy(int columns) : columns_(std::max(1, columns)) {}

    Position place(Span span) {
        span.columns = std::clamp(span.columns, 1, columns_);
        span.rows = std::max(1, span.rows);
        // A block is tried at every row from the top; within a row, at every column where it
        // fits whole: a 1-wide icon anywhere, a 2-wide widget at every other column, a block
        // as wide as the grid at 0.
        for (int row = 0;; ++row) {
            for (int column = 0; column + span.columns <= columns_; column += span.columns) {
                if (isFree(row, column, span)) {
                    const Position position{row, column, span};
                    take(position);
                    return position;
                }
            }
        }
    }

private:
    bool isFree(int row, int column, Span span) const {
        for (int r = row; r < row + span.rows && r < rows(); ++r) {
            for (int c = column; c < column + span.columns; ++c) {
                if (cells_[index(r, c)]) return false;
            }
        }
        return true;
    }

    void take(const Position& position) {
        const int last = position.row + position.span.rows;
        if (rows() < last) cells_.resize(static_cast<std::size_t>(last * columns_), false);
        for (int r = position.row; r < last; ++r) {
            for (int c = position.column; c < position.column + position.span.columns; ++c) cells_[index(r, c)] = true;
        }
    }

    int rows() const { return static_cast<int>(cells_.size()) / columns_; }
    std::size_t index(int row, int column) const { return static_cast<std::size_t>(row * columns_ + column); }

    int columns_;
    std::vector<bool> cells_;
};

const WidgetSize& largestWidget() {
    return *std::max_element(widgetSizes.begin(), widgetSizes.end(),
                             [](const WidgetSize& a, const WidgetSize& b) { return a.columns * a.rows < b.columns * b.rows; });
}

}  // namespace

Span span(const IconItem& item) {
    const IconItem::Other* other = item.other();
    const plist::Dictionary* entry = other ? other->raw.asDictionary() : nullptr;
    if (!entry || !isWidget(*entry)) return {};
    const plist::Value* size = entry->find("gridSize");
    const std::string* name = size ? size->asString() : nullptr;
    return widgetSpan(name ? std::string_view(*name) : std::string_view());
}

Span widgetSpan(std::string_view gridSize) {
    const auto known = std::find_if(widgetSizes.begin(), widgetSizes.end(),
                                    [gridSize](const WidgetSize& size) { return size.gridSize == gridSize; });
    // A size Arranzo does not know (a new one, an iPad's extra large) is counted as the largest
    // block, so that a page never seems to hold more than the device lets it.
    const WidgetSize& size = known == widgetSizes.end() ? largestWidget() : *known;
    return {size.columns, size.rows};
}

std::size_t slotsUsed(const IconList& items) {
    return std::accumulate(items.begin(), items.end(), std::size_t{0},
                           [](std::size_t sum, const IconItem& item) { return sum + static_cast<std::size_t>(span(item).slotCount()); });
}

std::vector<Position> arrange(const IconList& items, const HomeScreenGeometry& geometry) {
    Occupancy grid(geometry.columns);
    std::vector<Position> positions;
    positions.reserve(items.size());
    for (const IconItem& item : items) positions.push_back(grid.place(span(item)));
    return positions;
}

std::vector<Position> arrange(const std::vector<Span>& spans, const HomeScreenGeometry& geometry) {
    Occupancy grid(geometry.columns);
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

bool shown(const Position& position, const HomeScreenGeometry& geometry) {
    return position.row + position.span.rows <= geometry.rows;
}

}  // namespace gridmoor::HomeScreenGrid
