#include "Views/Preview/AppSelection.hpp"

#include <algorithm>

namespace arranzo {

namespace {

bool has(const std::vector<std::string>& ids, const std::string& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

bool AppSelection::contains(const std::string& id) const { return has(ids_, id); }

std::vector<std::string> AppSelection::inOrder(const std::vector<std::string>& order) const {
    std::vector<std::string> ordered;
    for (const std::string& id : order) {
        if (contains(id)) ordered.push_back(id);
    }
    return ordered;
}

void AppSelection::add(const std::string& id) {
    if (!contains(id)) ids_.push_back(id);
}

void AppSelection::only(const std::string& id) {
    ids_ = {id};
    anchor_ = focus_ = id;
}

void AppSelection::toggle(const std::string& id) {
    if (contains(id)) {
        std::erase(ids_, id);
    } else {
        ids_.push_back(id);
    }
    anchor_ = focus_ = id;
}

void AppSelection::extendTo(const std::string& id, const std::vector<std::string>& order) {
    const auto end = std::find(order.begin(), order.end(), id);
    auto start = anchor_ ? std::find(order.begin(), order.end(), *anchor_) : order.end();
    if (start == order.end()) start = end;
    if (end == order.end()) return;
    const auto [first, last] = std::minmax(start, end);
    ids_.assign(first, last + 1);
    if (!anchor_) anchor_ = id;
    focus_ = id;
}

std::optional<std::string> AppSelection::step(int delta, bool extending, const std::vector<std::string>& order) {
    if (order.empty()) return std::nullopt;
    const auto at = focus_ ? std::find(order.begin(), order.end(), *focus_) : order.end();
    const auto index =
        at == order.end() ? 0 : std::clamp<std::ptrdiff_t>((at - order.begin()) + delta, 0, static_cast<std::ptrdiff_t>(order.size()) - 1);
    const std::string next = order[static_cast<std::size_t>(index)];
    if (extending) {
        if (!anchor_) anchor_ = focus_.value_or(next);
        extendTo(next, order);
    } else {
        ids_ = {next};
        anchor_ = next;
    }
    focus_ = next;
    return next;
}

void AppSelection::keepOnly(const std::vector<std::string>& present) {
    std::erase_if(ids_, [&](const std::string& id) { return !has(present, id); });
    if (focus_ && !has(present, *focus_)) focus_.reset();
    if (anchor_ && !has(present, *anchor_)) anchor_.reset();
}

}  // namespace arranzo
