// Writer for the binary property-list form ("bplist00", version 1.0).
//
// Equal strings, numbers, dates and data are written once and shared, as the phone's own
// writer does: an icon state repeats the same few keys for every app.

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "PropertyList/Codec.hpp"
#include "PropertyList/detail/Formats.hpp"

namespace gridmoor::plist::detail {

namespace {

std::size_t widthFor(std::uint64_t maxValue) {
    if (maxValue <= 0xFF) return 1;
    if (maxValue <= 0xFFFF) return 2;
    if (maxValue <= 0xFFFFFFFF) return 4;
    return 8;
}

void putBigEndian(std::string& out, std::uint64_t v, std::size_t width) {
    for (std::size_t i = width; i-- > 0;) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putBigEndian(Bytes& out, std::uint64_t v, std::size_t width) {
    for (std::size_t i = width; i-- > 0;) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

std::uint8_t log2Width(std::size_t width) {
    return width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3;
}

// A marker with its element count; counts of 15 and more follow as an integer object.
void putMarker(std::string& out, std::uint8_t type, std::uint64_t count) {
    if (count < 15) {
        out.push_back(static_cast<char>(type << 4 | count));
        return;
    }
    out.push_back(static_cast<char>(type << 4 | 0x0F));
    const std::size_t width = widthFor(count);
    out.push_back(static_cast<char>(0x10 | log2Width(width)));
    putBigEndian(out, count, width);
}

void putDouble(std::string& out, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    putBigEndian(out, bits, 8);
}

class BinaryWriter {
public:
    Bytes write(const Value& root) {
        flatten(root, 0);
        const std::size_t refSize = widthFor(objects_.size() - 1);

        Bytes out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
        std::vector<std::uint64_t> offsets;
        offsets.reserve(objects_.size());
        for (const Object& object : objects_) {
            offsets.push_back(out.size());
            if (object.kind == 0) {
                out.insert(out.end(), object.encoded.begin(), object.encoded.end());
                continue;
            }
            std::string head;
            putMarker(head, object.kind, object.kind == 0xD ? object.children.size() / 2 : object.children.size());
            out.insert(out.end(), head.begin(), head.end());
            for (std::size_t child : object.children) putBigEndian(out, child, refSize);
        }

        const std::uint64_t tableOffset = out.size();
        const std::size_t offsetSize = widthFor(offsets.empty() ? 0 : offsets.back());
        for (std::uint64_t offset : offsets) putBigEndian(out, offset, offsetSize);

        out.insert(out.end(), 6, 0);
        out.push_back(static_cast<std::uint8_t>(offsetSize));
        out.push_back(static_cast<std::uint8_t>(refSize));
        putBigEndian(out, objects_.size(), 8);
        putBigEndian(out, 0, 8);  // the root is always the first object
        putBigEndian(out, tableOffset, 8);
        return out;
    }

private:
    // A container (kind 0xA or 0xD, with child object numbers; a dictionary lists its
    // keys, then its values) or a scalar (kind 0, with its encoded bytes).
    struct Object {
        std::uint8_t kind = 0;
        std::vector<std::size_t> children;
        std::string encoded;
    };

    std::size_t flatten(const Value& value, std::size_t depth) {
        if (const Array* array = value.asArray()) {
            const std::size_t id = container(0xA, depth);
            std::vector<std::size_t> children;
            children.reserve(array->size());
            for (const Value& item : *array) children.push_back(flatten(item, depth + 1));
            objects_[id].children = std::move(children);
            return id;
        }
        if (const Dictionary* dict = value.asDictionary()) {
            const std::size_t id = container(0xD, depth);
            std::vector<std::size_t> children(dict->size() * 2);
            std::size_t i = 0;
            for (const auto& [key, item] : *dict) {
                children[i] = scalar(encodeString(key));
                children[dict->size() + i] = flatten(item, depth + 1);
                ++i;
            }
            objects_[id].children = std::move(children);
            return id;
        }
        return scalar(encodeScalar(value));
    }

    std::size_t container(std::uint8_t kind, std::size_t depth) {
        if (depth >= Limits::maxDepth) {
            throw Error("cannot write a property list nested deeper than " + std::to_string(Limits::maxDepth) + " levels");
        }
        objects_.push_back(Object{kind, {}, {}});
        return objects_.size() - 1;
    }

    std::size_t scalar(std::string encoded) {
        auto [it, inserted] = shared_.try_emplace(std::move(encoded), objects_.size());
        if (inserted) objects_.push_back(Object{0, {}, it->first});
        return it->second;
    }

    static std::string encodeString(const std::string& text) {
        std::string out;
        if (isAscii(text)) {
            putMarker(out, 0x5, text.size());
            out += text;
            return out;
        }
        const std::u16string units = utf16FromUtf8(text);
        putMarker(out, 0x6, units.size());
        for (char16_t unit : units) putBigEndian(out, unit, 2);
        return out;
    }

    static std::string encodeScalar(const Value& value) {
        std::string out;
        switch (value.type()) {
            case Value::Type::string:
                return encodeString(*value.asString());
            case Value::Type::integer: {
                const std::int64_t v = *value.asInteger();
                // 1-, 2- and 4-byte integers are unsigned; negative values take 8 bytes.
                const std::size_t width = v < 0 ? 8 : widthFor(static_cast<std::uint64_t>(v));
                out.push_back(static_cast<char>(0x10 | log2Width(width)));
                putBigEndian(out, static_cast<std::uint64_t>(v), width);
                return out;
            }
            case Value::Type::real:
                out.push_back(static_cast<char>(0x23));
                putDouble(out, *value.asReal());
                return out;
            case Value::Type::boolean:
                out.push_back(static_cast<char>(*value.asBoolean() ? 0x09 : 0x08));
                return out;
            case Value::Type::date:
                out.push_back(static_cast<char>(0x33));
                putDouble(out, static_cast<double>(value.asDate()->microseconds) / 1e6);
                return out;
            case Value::Type::data: {
                const Data& data = *value.asData();
                putMarker(out, 0x4, data.size());
                out.append(data.begin(), data.end());
                return out;
            }
            case Value::Type::uid: {
                const std::size_t width = widthFor(value.asUid()->value);
                out.push_back(static_cast<char>(0x80 | (width - 1)));
                putBigEndian(out, value.asUid()->value, width);
                return out;
            }
            case Value::Type::dictionary:
            case Value::Type::array:
                break;
        }
        return out;
    }

    std::vector<Object> objects_;
    std::unordered_map<std::string, std::size_t> shared_;
};

}  // namespace

Bytes writeBinary(const Value& value) { return BinaryWriter().write(value); }

}  // namespace gridmoor::plist::detail
