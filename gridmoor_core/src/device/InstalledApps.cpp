/*
 * Asks the phone's installation proxy for its apps and folds the streamed answers into one list.
 * The attributes browseRequest() names are those take() reads, so a new field has to be added in
 * both places. take() checks an answer's budget, shape and status before it looks at the apps. Its
 * counters and seen ids live on across batches, so the limits and the duplicate check cover the
 * whole Browse.
 */
#include "device/InstalledApps.hpp"

#include "error/CoreError.hpp"

namespace gridmoor::core {

namespace {

CoreError refused(const std::string& why) { return CoreError(CoreError::Kind::unexpectedResponse, why); }

// A string attribute, refused past the length budget; nothing when missing or not a string.
std::optional<std::string> text(plist_t app, const char* key) {
    // The length is in bytes: 1024 passes, 1025 raises, which ends the whole Browse rather than
    // skipping one app.
    auto value = stringAt(app, key);
    if (value && value->size() > maxAppTextLength) throw refused(std::string("installation proxy sent an overlong ") + key);
    return value;
}

// Missing tags, or tags that are no array, count as not hidden; entries that are not strings are
// passed over.
bool taggedHidden(plist_t app) {
    plist_t tags = itemAt(app, "SBAppTags");
    if (!tags || plist_get_node_type(tags) != PLIST_ARRAY) return false;
    for (std::uint32_t i = 0; i < plist_array_get_size(tags); ++i) {
        plist_t tag = plist_array_get_item(tags, i);
        if (plist_get_node_type(tag) != PLIST_STRING) continue;
        char* value = nullptr;
        plist_get_string_val(tag, &value);
        const bool hidden = value && std::string(value) == "hidden";
        // libplist hands out a copy of the string, so it is compared first and freed before either
        // way out of the loop.
        std::free(value);
        if (hidden) return true;
    }
    return false;
}

}  // namespace

PlistNode browseRequest() {
    PlistNode request(plist_new_dict());
    plist_t options = plist_new_dict();
    plist_dict_set_item(options, "ApplicationType", plist_new_string("Any"));
    plist_t attributes = plist_new_array();
    for (const char* key : {"CFBundleIdentifier", "CFBundleDisplayName", "CFBundleName", "CFBundleShortVersionString", "CFBundleVersion",
                            "ApplicationType", "SBAppTags"}) {
        plist_array_append_item(attributes, plist_new_string(key));
    }
    // Setting a node into a dictionary gives it away: the request ends up owning options and
    // attributes, and freeing it frees all.
    plist_dict_set_item(options, "ReturnAttributes", attributes);
    plist_dict_set_item(request.get(), "Command", plist_new_string("Browse"));
    plist_dict_set_item(request.get(), "ClientOptions", options);
    return request;
}

bool BrowseAnswers::take(plist_t answer) {
    // Counts every answer, so a stream of empty batches, which never raises listed_, still ends.
    if (++answers_ > maxBrowseAnswers) throw refused("installation proxy sent too many answers");
    if (!answer || plist_get_node_type(answer) != PLIST_DICT) throw refused("installation proxy sent no dictionary");
    if (const auto error = stringAt(answer, "Error")) {
        // The phone's own name for the failure, cut short: its description is for its logs.
        throw CoreError(CoreError::Kind::lockdown, "installation proxy: " + error->substr(0, 100));
    }
    const auto status = stringAt(answer, "Status");
    if (!status) throw refused("installation proxy answer without a status");
    if (*status == "Complete") return true;
    if (*status != "BrowsingApplications") throw refused("installation proxy status " + status->substr(0, 100));
    plist_t list = itemAt(answer, "CurrentList");
    if (!list || plist_get_node_type(list) != PLIST_ARRAY) return false;  // a batch with nothing in it
    const std::uint32_t count = plist_array_get_size(list);
    // Checked before any app of the batch is kept, and skipped entries count too: after 9990, a
    // batch of 10 passes and one of 11 raises.
    if (listed_ + count > maxInstalledApps) throw refused("installation proxy listed too many apps");
    listed_ += count;
    for (std::uint32_t i = 0; i < count; ++i) {
        plist_t app = plist_array_get_item(list, i);
        if (plist_get_node_type(app) != PLIST_DICT) continue;
        const auto id = text(app, "CFBundleIdentifier");
        if (!id || id->empty()) continue;
        // An app without a type is treated as the user's and kept.
        const std::string type = text(app, "ApplicationType").value_or("User");
        const bool system = type == "System";
        if ((type != "User" && !system) || (system && taggedHidden(app))) continue;  // never on a Home Screen
        const auto name = text(app, "CFBundleDisplayName");
        const auto bundleName = text(app, "CFBundleName");
        const auto shortVersion = text(app, "CFBundleShortVersionString");
        const auto version = text(app, "CFBundleVersion");
        // Only apps that passed the filters enter seen_, so a skipped entry does not block a later
        // one with the same id; among kept ones the first wins.
        if (!seen_.insert(*id).second) continue;
        apps_.push_back(InstalledApp{*id, name && !name->empty() ? *name : bundleName && !bundleName->empty() ? *bundleName : *id,
                                     shortVersion.value_or(version.value_or("")), system});
    }
    return false;
}

}  // namespace gridmoor::core
