#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace arranzo {

/// The apps selected in a view of the pages, as desktops select: a click selects one, Ctrl
/// adds or takes one away, Shift selects the run from the anchor, the arrows move the focus
/// (with Shift, extending the run). No widgets: the view hands in the apps in their order.
class AppSelection {
public:
    /// The selected apps, in the order they were selected.
    const std::vector<std::string>& ids() const { return ids_; }
    bool empty() const { return ids_.empty(); }
    bool contains(const std::string& id) const;
    /// The selected apps in `order` (the layout's), as they are carried.
    std::vector<std::string> inOrder(const std::vector<std::string>& order) const;
    /// The app the keyboard is on, and the end of a Shift run that stays put.
    const std::optional<std::string>& focus() const { return focus_; }
    const std::optional<std::string>& anchor() const { return anchor_; }

    void clear() { ids_.clear(); }
    void set(std::vector<std::string> ids) { ids_ = std::move(ids); }
    /// Adds `id`, unless it is selected already.
    void add(const std::string& id);
    /// A plain click: `id` alone, and the anchor and focus on it.
    void only(const std::string& id);
    /// A Ctrl click: `id` in or out, the anchor and focus on it.
    void toggle(const std::string& id);
    /// A Shift click: the run of `order` from the anchor (or `id` when there is none) to `id`.
    void extendTo(const std::string& id, const std::vector<std::string>& order);
    /// An arrow: the focus `delta` apps on in `order` (kept within it), alone or, `extending`,
    /// the run from the anchor to it. The first app when nothing had the focus. The app the
    /// focus went to; none when `order` is empty.
    std::optional<std::string> step(int delta, bool extending, const std::vector<std::string>& order);
    /// After the layout changed: whatever is no longer among `present` is forgotten.
    void keepOnly(const std::vector<std::string>& present);

private:
    std::vector<std::string> ids_;
    std::optional<std::string> focus_;
    std::optional<std::string> anchor_;
};

}  // namespace arranzo
