#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>

#include "PropertyList/Value.hpp"

namespace gridmoor::plist {

/// The two encodings of a property list.
enum class Format { binary, xml };

/// Raised when bytes are not a readable property list, or a value cannot be written.
/// The text says what was wrong and where.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Bounds that keep hostile input from exhausting the stack or the memory.
struct Limits {
    /// Containers nested deeper than this are refused when reading and when writing.
    static constexpr std::size_t maxDepth = 512;
    /// A binary property list may share objects; expanded, it may hold at most this
    /// many values plus `valuesPerByte` for every byte of input, and at most this many
    /// bytes of strings and data plus `textBytesPerByte` for every byte of input.
    static constexpr std::size_t baseValues = 1u << 20;
    static constexpr std::size_t valuesPerByte = 8;
    static constexpr std::size_t baseTextBytes = 1u << 24;
    static constexpr std::size_t textBytesPerByte = 32;
};

/// The encoding of `bytes` judged from their first bytes, or none when they are neither.
std::optional<Format> detectFormat(std::span<const std::uint8_t> bytes);

/// Reads a binary or XML property list; the encoding is recognised from the content.
/// Raises `Error` when the bytes are not a property list.
Value read(std::span<const std::uint8_t> bytes);

/// Writes `value` in the given encoding; binary is "bplist00" (version 1.0).
/// Raises `Error` for a value the encoding cannot hold (a string that is not UTF-8,
/// nesting beyond `Limits::maxDepth`, an XML date before 1933 or after 2069).
Bytes write(const Value& value, Format format);

inline Bytes writeBinary(const Value& value) { return write(value, Format::binary); }
inline Bytes writeXml(const Value& value) { return write(value, Format::xml); }

}  // namespace gridmoor::plist
