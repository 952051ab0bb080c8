#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "PropertyList/Value.hpp"

namespace gridmoor::plist {

/// Writes the binary form ("bplist00") from a stream of values, so that a structure which
/// is not a `Value` tree (an icon state) can be written without first being copied into one.
///
///     BinaryWriter w;
///     w.beginDictionary(); w.key("a"); w.value(1); w.end();
///     Bytes bytes = w.finish();
///
/// Equal scalars are written once and shared, as the phone's own writer does. Raises
/// `Error` for a string that is not UTF-8, nesting beyond `Limits::maxDepth`, and calls
/// out of order (a value without its key, `finish` with containers open).
class BinaryWriter {
public:
    BinaryWriter();

    void beginArray();
    void beginDictionary();
    /// The key of the next value; only directly inside a dictionary.
    void key(std::string_view text);
    /// Closes the innermost open container.
    void end();
    /// A whole value, its contents included.
    void value(const Value& value);
    /// The encoded property list. Precondition: one top-level value, every container closed.
    Bytes finish();

private:
    // An object before the final numbering: the index-th scalar, or with `containerBit`
    // the index-th container. Four bytes, since an icon state makes tens of thousands.
    using Ref = std::uint32_t;
    static constexpr Ref containerBit = Ref{1} << 31;
    struct Container {
        std::uint8_t kind;  // 0xA array, 0xD dictionary
        std::size_t firstRef = 0;
        std::size_t refCount = 0;  // a dictionary's run holds its keys, then its values
    };
    struct Frame {
        std::size_t container;
        std::size_t mark;  // where its references start in `pending_`
        bool expectingValue = false;
    };

    void add(Ref ref);
    void begin(std::uint8_t kind);
    Ref string(std::string_view text);
    Ref scalar(const Value& value);
    Ref share(std::size_t start);
    std::string_view encoded(std::size_t index) const;
    std::string_view bufferView() const;
    void growSlots();
    void place(std::uint32_t entry, std::size_t hash);

    // The header, then every distinct scalar, encoded, in order: the start of the output,
    // which `finish` completes in place.
    Bytes scalars_;
    std::vector<std::size_t> scalarOffsets_;  // where each starts in `scalars_`
    std::size_t committedEnd_ = 8;            // the end of the last kept scalar
    std::vector<std::size_t> hashes_;         // the hash of each scalar
    std::vector<std::uint32_t> slots_;        // open addressing: 0 = empty, else index + 1
    std::vector<Container> containers_;
    std::vector<Ref> refs_;     // the containers' references, each container's run contiguous
    std::vector<Ref> pending_;  // references of the containers still open
    std::vector<Frame> frames_;
    std::vector<Ref> roots_;
};

}  // namespace gridmoor::plist
