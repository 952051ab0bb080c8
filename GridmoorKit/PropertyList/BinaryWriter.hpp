#pragma once

#include <cstdint>
#include <memory>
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
    ~BinaryWriter();
    BinaryWriter(const BinaryWriter&) = delete;
    BinaryWriter& operator=(const BinaryWriter&) = delete;

    void beginArray();
    void beginDictionary();
    /// The key of the next value; only directly inside a dictionary.
    void key(std::string_view text);
    /// Closes the innermost open container.
    void end();
    /// A whole value, its contents included.
    void value(const Value& value);
    /// A whole dictionary (taken as it is: no copy into a `Value` first).
    void value(const Dictionary& dictionary);
    /// Makes room for an output of about `bytes`, for a caller that can tell its size ahead.
    void reserve(std::size_t bytes) { out_.reserve(bytes); }
    /// The encoded property list. Precondition: one top-level value, every container closed.
    Bytes finish();

private:
    // The bookkeeping of one write, defined with the writer; its buffers are reused by the
    // next writer on the same thread, so that writing a layout allocates little besides the output.
    struct State;
    using Ref = std::uint32_t;

    void add(Ref ref);
    void begin(std::uint8_t kind);
    Ref string(std::string_view text);
    Ref scalar(const Value& value);
    Ref share(std::size_t start);
    static std::unique_ptr<State>& spare();

    // The header, then every distinct scalar, encoded, in order: the start of the output,
    // which `finish` completes in place.
    Bytes out_;
    std::unique_ptr<State> state_;
};

}  // namespace gridmoor::plist
