// What an interrupted write leaves behind and says, and the words for an apply whose
// connection was lost.

#include <openssl/evp.h>

#include "Localization/Text.hpp"
#include "Safety/Backup.hpp"
#include "Safety/LayoutApplier.hpp"

namespace gridmoor {

namespace {

// Length-prefixed, so that no name can pass for a boundary.
void put(std::string& out, char tag, std::string_view text) {
    out += tag;
    out += std::to_string(text.size());
    out += ':';
    out += text;
}

void describeItems(const IconList& items, std::string& out) {
    for (const IconItem& item : items) {
        if (const auto* app = item.app()) {
            put(out, 'a', app->bundleId);
        } else if (const auto* folder = item.folder()) {
            put(out, 'f', folder->name);
            for (const IconList& page : folder->pages) {
                out += '(';
                describeItems(page, out);
                out += ')';
            }
        } else if (const auto* other = item.other()) {
            // A widget is known by its identifier; one without is only counted where it stands.
            const plist::Value* id = other->raw.asDictionary() ? other->raw.asDictionary()->find("uniqueIdentifier") : nullptr;
            put(out, 'o', id && id->isString() ? *id->asString() : std::string());
        }
    }
}

std::string deviceNoun(DeviceClass device) { return device == DeviceClass::iPad ? "iPad" : "iPhone"; }

std::string replaced(std::string text, std::string_view from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
    return text;
}

}  // namespace

std::string layoutDigest(const IconState& state) {
    std::string text;
    for (const IconList& list : state.lists) {
        text += '[';
        describeItems(list, text);
        text += ']';
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1) throw std::runtime_error("SHA-256 failed");
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

WriteRecord::Holds WriteRecord::holds(const IconState& now) const {
    const std::string digest = layoutDigest(now);
    if (digest == target) return Holds::target;
    if (digest == original) return Holds::original;
    return Holds::other;
}

std::string WriteRecord::message(const IconState& now, DeviceClass device) const {
    std::string text;
    switch (holds(now)) {
        case Holds::target: text = tr("The last write to this iPhone was interrupted. It now has the new layout."); break;
        case Holds::original: text = tr("The last write to this iPhone was interrupted. It now has its earlier layout."); break;
        case Holds::other:
            text = tr("The last write to this iPhone was interrupted. It now has neither the new layout nor its earlier one.");
            break;
    }
    return replaced(text, "iPhone", deviceNoun(device));
}

ApplyInterrupted::ApplyInterrupted(Phone phone, DeviceError cause, std::optional<Backup> backup)
    : phone_(phone), cause_(std::move(cause)), backup_(std::move(backup)) {
    description_ = std::string("connectionLost(phone: ") + phoneStateName(phone_) + ", attempts: " + std::to_string(cause_.attempts()) + ")";
}

const char* ApplyInterrupted::phoneStateName(Phone phone) {
    switch (phone) {
        case Phone::original: return "original";
        case Phone::target: return "target";
        case Phone::unknown: return "unknown";
    }
    return "unknown";
}

std::string ApplyInterrupted::message(DeviceClass device) const {
    std::string text = connectionLostMessage(cause_.attempts());
    switch (phone_) {
        case Phone::original: text += " " + tr("Your iPhone still has its earlier layout."); break;
        case Phone::target: text += " " + tr("Your iPhone has the new layout, but Arranzo could not check it: Reload to check."); break;
        case Phone::unknown: text += " " + tr("Arranzo could not tell which layout your iPhone has now: Reload to check."); break;
    }
    return replaced(text, "iPhone", deviceNoun(device));
}

std::string connectionLostMessage(int attempts, DeviceClass device) {
    std::string text = tr("The connection to your iPhone was lost (check the cable).");
    if (attempts > 1) text += " " + trn("Arranzo tried %n time.", "Arranzo tried %n times.", static_cast<std::uint64_t>(attempts));
    return replaced(text, "iPhone", deviceNoun(device));
}

}  // namespace gridmoor
