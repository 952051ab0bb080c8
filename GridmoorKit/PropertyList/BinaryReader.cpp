// Reader for the binary property-list form ("bplist00").
//
// libplist 2.2 is not used for this form: it loses or mangles the fractional seconds of
// dates, and it recurses without bound and copies shared objects without limit, so a few
// hundred hostile bytes crash it or exhaust the memory. This reader checks every offset,
// count and reference against the data before it follows it.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "PropertyList/Codec.hpp"
#include "PropertyList/detail/Formats.hpp"

namespace gridmoor::plist::detail {

namespace {

constexpr std::size_t headerSize = 8;
constexpr std::size_t trailerSize = 32;

class BinaryReader {
public:
    explicit BinaryReader(std::span<const std::uint8_t> data) : data_(data) {}

    Value read() {
        if (data_.size() < headerSize + trailerSize + 1) fail("the data is too short for a binary property list");
        if (std::memcmp(data_.data(), "bplist00", headerSize) != 0) {
            fail("unsupported version \"" + std::string(data_.begin(), data_.begin() + headerSize) + "\"");
        }
        const std::size_t trailer = data_.size() - trailerSize;
        offsetSize_ = data_[trailer + 6];
        refSize_ = data_[trailer + 7];
        const std::uint64_t objectCount = bigEndian(trailer + 8, 8);
        const std::uint64_t root = bigEndian(trailer + 16, 8);
        tableOffset_ = bigEndian(trailer + 24, 8);
        objectsEnd_ = trailer;

        if (offsetSize_ < 1 || offsetSize_ > 8) fail("offset size " + std::to_string(offsetSize_) + " is not 1 to 8");
        if (refSize_ < 1 || refSize_ > 8) fail("reference size " + std::to_string(refSize_) + " is not 1 to 8");
        if (tableOffset_ < headerSize || tableOffset_ > trailer) fail("the offset table lies outside the data");
        if (objectCount == 0 || objectCount > (trailer - tableOffset_) / offsetSize_) {
            fail("the object count " + std::to_string(objectCount) + " does not fit the offset table");
        }
        if (root >= objectCount) fail("the root object " + std::to_string(root) + " does not exist");
        objectCount_ = objectCount;
        onPath_.assign(objectCount, false);
        valueBudget_ = Limits::baseValues + Limits::valuesPerByte * data_.size();
        textBudget_ = Limits::baseTextBytes + Limits::textBytesPerByte * data_.size();
        return object(root, 0);
    }

private:
    [[noreturn]] static void fail(const std::string& what) {
        throw Error("binary property list: " + what);
    }

    std::uint64_t bigEndian(std::size_t pos, std::size_t width) const {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < width; ++i) v = (v << 8) | data_[pos + i];
        return v;
    }

    // Fails unless `length` bytes from `pos` lie within the object area.
    void need(std::uint64_t pos, std::uint64_t length, std::uint64_t ref) const {
        if (pos > objectsEnd_ || length > objectsEnd_ - pos) {
            fail("object " + std::to_string(ref) + " runs past the end of the data");
        }
    }

    // The element count of a container, string or data object whose marker is at `pos`;
    // advances `pos` past the marker and the count.
    std::uint64_t count(std::uint64_t& pos, std::uint64_t ref) const {
        const std::uint8_t low = data_[pos] & 0x0F;
        ++pos;
        if (low != 0x0F) return low;
        need(pos, 1, ref);
        const std::uint8_t marker = data_[pos];
        if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3) fail("object " + std::to_string(ref) + " has a malformed count");
        const std::size_t width = std::size_t{1} << (marker & 0x0F);
        need(pos + 1, width, ref);
        const std::uint64_t n = bigEndian(pos + 1, width);
        pos += 1 + width;
        return n;
    }

    std::uint64_t reference(std::uint64_t pos) const { return bigEndian(pos, refSize_); }

    Value object(std::uint64_t ref, std::size_t depth) {
        if (ref >= objectCount_) fail("reference " + std::to_string(ref) + " points to no object");
        if (valueBudget_-- == 0) fail("the shared objects expand to too many values");
        const std::uint64_t offset = bigEndian(tableOffset_ + ref * offsetSize_, offsetSize_);
        if (offset < headerSize || offset >= objectsEnd_) {
            fail("object " + std::to_string(ref) + " has offset " + std::to_string(offset) + " outside the data");
        }
        std::uint64_t pos = offset;
        const std::uint8_t marker = data_[pos];
        const std::uint8_t low = marker & 0x0F;
        switch (marker >> 4) {
            case 0x0:
                if (marker == 0x08) return false;
                if (marker == 0x09) return true;
                break;
            case 0x1: {
                if (low > 4) break;
                const std::size_t width = std::size_t{1} << low;
                need(pos + 1, width, ref);
                // A 16-byte integer is how the format stores an unsigned value from 2^63 up (its
                // high half zero); any other keeps its low 64 bits, a negative one included.
                const std::size_t skip = width > 8 ? width - 8 : 0;
                const std::uint64_t low = bigEndian(pos + 1 + skip, width - skip);
                if (width == 16 && bigEndian(pos + 1, 8) == 0 && low > static_cast<std::uint64_t>(INT64_MAX)) return Unsigned{low};
                return static_cast<std::int64_t>(low);
            }
            case 0x2: {
                if (low == 2) {
                    need(pos + 1, 4, ref);
                    const auto bits = static_cast<std::uint32_t>(bigEndian(pos + 1, 4));
                    float f;
                    std::memcpy(&f, &bits, 4);
                    return static_cast<double>(f);
                }
                if (low == 3) return realAt(pos + 1, ref);
                break;
            }
            case 0x3:
                if (marker == 0x33) return date(realAt(pos + 1, ref), ref);
                break;
            case 0x4: {
                const std::uint64_t n = count(pos, ref);
                need(pos, n, ref);
                spendText(n);
                const std::uint8_t* bytes = data_.data() + pos;
                return Data(bytes, bytes + n);
            }
            case 0x5: {
                const std::uint64_t n = count(pos, ref);
                need(pos, n, ref);
                spendText(n);
                // From a pointer and a length, so that the bytes are copied at once, not one by one.
                return std::string(reinterpret_cast<const char*>(data_.data() + pos), n);
            }
            case 0x6: {
                const std::uint64_t n = count(pos, ref);
                if (n > objectsEnd_) need(pos, objectsEnd_ + 1, ref);  // fails; keeps 2 * n from overflowing
                need(pos, n * 2, ref);
                spendText(n * 3);  // up to three UTF-8 bytes per UTF-16 unit
                std::u16string units(n, u'\0');
                for (std::uint64_t i = 0; i < n; ++i) units[i] = static_cast<char16_t>(bigEndian(pos + 2 * i, 2));
                return utf8FromUtf16(units);
            }
            case 0x8: {
                const std::size_t width = low + 1u;
                if (width > 8) break;
                need(pos + 1, width, ref);
                return Uid{bigEndian(pos + 1, width)};
            }
            case 0xA:
                return array(ref, pos, depth);
            case 0xD:
                return dictionary(ref, pos, depth);
            default:
                break;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", marker);
        fail("object " + std::to_string(ref) + " has the unsupported marker " + hex);
    }

    // A string or data object referenced from many places is copied to each of them.
    void spendText(std::uint64_t bytes) {
        if (bytes > textBudget_) fail("the shared objects expand to too much text and data");
        textBudget_ -= bytes;
    }

    double realAt(std::uint64_t pos, std::uint64_t ref) const {
        need(pos, 8, ref);
        const std::uint64_t bits = bigEndian(pos, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }

    static Date date(double seconds, std::uint64_t ref) {
        // Outside about ±290,000 years the microseconds no longer fit 64 bits.
        if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e12) {
            fail("object " + std::to_string(ref) + " is a date out of range");
        }
        const std::int64_t microseconds = std::llround(seconds * 1e6);
        // Kept whole when microseconds would not give back the same real on writing.
        if (static_cast<double>(microseconds) / 1e6 == seconds) return Date{microseconds, std::nullopt};
        return Date{microseconds, seconds};
    }

    // Marks `ref` as open while its children are read, so that a reference back to it
    // is reported as a cycle instead of recursing forever.
    struct PathGuard {
        BinaryReader& reader;
        std::uint64_t ref;
        PathGuard(BinaryReader& r, std::uint64_t ref, std::size_t depth) : reader(r), ref(ref) {
            if (depth >= Limits::maxDepth) fail("containers are nested deeper than " + std::to_string(Limits::maxDepth) + " levels");
            if (reader.onPath_[ref]) fail("object " + std::to_string(ref) + " contains itself");
            reader.onPath_[ref] = true;
        }
        ~PathGuard() { reader.onPath_[ref] = false; }
    };

    std::uint64_t references(std::uint64_t& pos, std::uint64_t ref, std::uint64_t perElement) const {
        const std::uint64_t n = count(pos, ref);
        const std::uint64_t available = pos <= objectsEnd_ ? objectsEnd_ - pos : 0;
        if (n > available / (refSize_ * perElement)) {
            fail("object " + std::to_string(ref) + " claims " + std::to_string(n) + " elements, more than the data holds");
        }
        return n;
    }

    Value array(std::uint64_t ref, std::uint64_t pos, std::size_t depth) {
        PathGuard guard(*this, ref, depth);
        const std::uint64_t n = references(pos, ref, 1);
        Array items;
        items.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i) items.push_back(object(reference(pos + i * refSize_), depth + 1));
        return items;
    }

    Value dictionary(std::uint64_t ref, std::uint64_t pos, std::size_t depth) {
        PathGuard guard(*this, ref, depth);
        const std::uint64_t n = references(pos, ref, 2);
        Dictionary dict;
        dict.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i) {
            Value key = object(reference(pos + i * refSize_), depth + 1);
            std::string* text = key.asString();
            if (!text) fail("object " + std::to_string(ref) + " has a key that is not a string");
            // Appended, not set: the phone's own key order and entries pass through unchanged.
            dict.append(std::move(*text), object(reference(pos + (n + i) * refSize_), depth + 1));
        }
        return dict;
    }

    std::span<const std::uint8_t> data_;
    std::uint8_t offsetSize_ = 0;
    std::uint8_t refSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t tableOffset_ = 0;
    std::uint64_t objectsEnd_ = 0;
    std::vector<bool> onPath_;
    std::size_t valueBudget_ = 0;
    std::uint64_t textBudget_ = 0;
};

}  // namespace

Value readBinary(std::span<const std::uint8_t> bytes) { return BinaryReader(bytes).read(); }

}  // namespace gridmoor::plist::detail
