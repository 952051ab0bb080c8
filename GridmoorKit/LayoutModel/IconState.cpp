#include "LayoutModel/IconState.hpp"

#include <unordered_map>

#include "LayoutModel/Walk.hpp"
#include "LayoutModel/detail/Walk.hpp"
#include "PropertyList/Codec.hpp"

namespace gridmoor {

IconState IconState::parse(std::span<const std::uint8_t> bytes) { return fromPlistObject(plist::read(bytes)); }

IconState IconState::fromPlistObject(plist::Value value) {
    plist::Array* top = value.asArray();
    if (!top) throw IconStateError(IconStateError::TopLevelNotArray{});
    if (top->empty()) throw IconStateError(IconStateError::Empty{});
    std::vector<IconList> lists;
    lists.reserve(top->size());
    for (std::size_t i = 0; i < top->size(); ++i) {
        plist::Array* entries = (*top)[i].asArray();
        if (!entries) throw IconStateError(IconStateError::ListNotArray{static_cast<std::int64_t>(i)});
        IconList list;
        list.reserve(entries->size());
        for (plist::Value& entry : *entries) list.push_back(IconItem::fromPlistObject(std::move(entry)));
        lists.push_back(std::move(list));
    }
    return IconState(std::move(lists));
}

plist::Value IconState::plistObject() const {
    plist::Array top;
    top.reserve(lists.size());
    for (const IconList& list : lists) {
        plist::Array entries;
        entries.reserve(list.size());
        for (const IconItem& item : list) entries.push_back(item.plistObject());
        top.push_back(std::move(entries));
    }
    return top;
}

Bytes IconState::serialize() const {
    plist::BinaryWriter writer;
    // A phone's app entry takes about 80 bytes once its keys are shared; sized ahead, the
    // output is never copied while it grows.
    std::size_t apps = 0;
    forEachBundleId(lists, [&apps](const std::string&) { ++apps; });
    writer.reserve(64 + 96 * apps);
    writer.beginArray();
    for (const IconList& list : lists) {
        writer.beginArray();
        for (const IconItem& item : list) item.write(writer);
        writer.end();
    }
    writer.end();
    return writer.finish();
}

const IconList& IconState::dock() const {
    static const IconList none;
    return lists.empty() ? none : lists.front();
}

std::vector<std::string> IconState::allBundleIds() const {
    std::vector<std::string> out;
    detail::appendAllBundleIds(lists, out);
    return out;
}

std::size_t IconState::otherItemCount() const { return detail::countAllOthers(lists); }

std::vector<FolderEntry> IconState::folders() const {
    std::vector<FolderEntry> out;
    detail::appendAllFolders(lists, out);
    return out;
}

std::vector<Placement> IconState::placements() const {
    std::vector<Placement> out;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        detail::appendListPlacements(lists[i], i == 0 ? std::string("dock") : "page " + std::to_string(i), out);
    }
    std::unordered_map<std::string_view, int> seen;
    seen.reserve(out.size());
    for (Placement& p : out) {
        const int k = seen[p.bundleId]++;
        p.key = k == 0 ? p.bundleId : p.bundleId + "#" + std::to_string(k);
    }
    return out;
}

}  // namespace gridmoor
