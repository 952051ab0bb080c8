#pragma once

#include <functional>
#include <string>

namespace gridmoor {

/// The identifier of a purpose group. Any text is a valid identifier; equality and
/// hashing are those of the raw text, and it is stored as that bare text.
class GroupID {
public:
    explicit GroupID(std::string rawValue) : rawValue_(std::move(rawValue)) {}

    const std::string& rawValue() const { return rawValue_; }

    static const GroupID work;
    static const GroupID life;
    static const GroupID money;
    static const GroupID media;
    static const GroupID dev;
    static const GroupID archive;

    friend bool operator==(const GroupID&, const GroupID&) = default;
    friend auto operator<=>(const GroupID&, const GroupID&) = default;

private:
    std::string rawValue_;
};

// Inline, so that they are ready before any static in a file that includes this header.
inline const GroupID GroupID::work{"work"};
inline const GroupID GroupID::life{"life"};
inline const GroupID GroupID::money{"money"};
inline const GroupID GroupID::media{"media"};
inline const GroupID GroupID::dev{"dev"};
inline const GroupID GroupID::archive{"archive"};

}  // namespace gridmoor

template <>
struct std::hash<gridmoor::GroupID> {
    std::size_t operator()(const gridmoor::GroupID& id) const noexcept { return std::hash<std::string>()(id.rawValue()); }
};
