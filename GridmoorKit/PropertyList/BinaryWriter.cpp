// Writer for the binary property-list form ("bplist00", version 1.0).
//
// Layout of the output: the header, every scalar object (encoded once, straight into one
// buffer, in the order first met), then every container, the offset table and the trailer.
// Containers come last because their references can only be sized once the number of
// objects is known.

#include "PropertyList/BinaryWriter.hpp"

#include <cstring>

#include "PropertyList/Codec.hpp"
#include "PropertyList/detail/Formats.hpp"

namespace gridmoor::plist {

namespace {

std::size_t widthFor(std::uint64_t maxValue) {
    if (maxValue <= 0xFF) return 1;
    if (maxValue <= 0xFFFF) return 2;
    if (maxValue <= 0xFFFFFFFF) return 4;
    return 8;
}

std::uint8_t log2Width(std::size_t width) { return width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3; }

template <typename Buffer>
void putBigEndian(Buffer& out, std::uint64_t v, std::size_t width) {
    for (std::size_t i = width; i-- > 0;) out.push_back(static_cast<typename Buffer::value_type>((v >> (8 * i)) & 0xFF));
}

// A marker with its element count; counts of 15 and more follow as an integer object.
template <typename Buffer>
void putMarker(Buffer& out, std::uint8_t type, std::uint64_t count) {
    using Byte = typename Buffer::value_type;
    if (count < 15) {
        out.push_back(static_cast<Byte>(type << 4 | count));
        return;
    }
    out.push_back(static_cast<Byte>(type << 4 | 0x0F));
    const std::size_t width = widthFor(count);
    out.push_back(static_cast<Byte>(0x10 | log2Width(width)));
    putBigEndian(out, count, width);
}

void putDouble(Bytes& out, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    putBigEndian(out, bits, 8);
}

[[noreturn]] void misuse(const char* what) { throw Error(std::string("binary property list writer: ") + what); }

}  // namespace

BinaryWriter::BinaryWriter() {
    static constexpr std::string_view header = "bplist00";
    scalars_.assign(header.begin(), header.end());
}

void BinaryWriter::beginArray() { begin(0xA); }

void BinaryWriter::beginDictionary() { begin(0xD); }

void BinaryWriter::begin(std::uint8_t kind) {
    if (frames_.size() >= Limits::maxDepth) {
        throw Error("cannot write a property list nested deeper than " + std::to_string(Limits::maxDepth) + " levels");
    }
    if (containers_.size() >= containerBit - 1) throw Error("cannot write a property list of more than 2^31 containers");
    containers_.push_back(Container{kind});
    const std::size_t index = containers_.size() - 1;
    add(static_cast<Ref>(index) | containerBit);
    frames_.push_back(Frame{index, pending_.size()});
}

void BinaryWriter::key(std::string_view text) {
    if (frames_.empty() || containers_[frames_.back().container].kind != 0xD) misuse("a key outside a dictionary");
    if (frames_.back().expectingValue) misuse("two keys in a row");
    pending_.push_back(string(text));
    frames_.back().expectingValue = true;
}

void BinaryWriter::add(Ref ref) {
    if (frames_.empty()) {
        roots_.push_back(ref);
        return;
    }
    Frame& frame = frames_.back();
    if (containers_[frame.container].kind == 0xD) {
        if (!frame.expectingValue) misuse("a dictionary value without a key");
        frame.expectingValue = false;
    }
    pending_.push_back(ref);
}

void BinaryWriter::end() {
    if (frames_.empty()) misuse("end() without an open container");
    const Frame frame = frames_.back();
    if (frame.expectingValue) misuse("a key without a value");
    frames_.pop_back();
    Container& c = containers_[frame.container];
    c.firstRef = refs_.size();
    c.refCount = pending_.size() - frame.mark;
    if (c.kind == 0xD) {
        // Gathered as key, value, key, value; the format wants all keys, then all values.
        for (std::size_t i = frame.mark; i < pending_.size(); i += 2) refs_.push_back(pending_[i]);
        for (std::size_t i = frame.mark + 1; i < pending_.size(); i += 2) refs_.push_back(pending_[i]);
    } else {
        refs_.insert(refs_.end(), pending_.begin() + static_cast<std::ptrdiff_t>(frame.mark), pending_.end());
    }
    pending_.resize(frame.mark);
}

void BinaryWriter::value(const Value& value) {
    if (const Array* array = value.asArray()) {
        beginArray();
        for (const Value& item : *array) this->value(item);
        end();
    } else if (const Dictionary* dict = value.asDictionary()) {
        beginDictionary();
        for (const auto& [k, item] : *dict) {
            key(k);
            this->value(item);
        }
        end();
    } else {
        add(scalar(value));
    }
}

Bytes BinaryWriter::finish() {
    if (!frames_.empty()) misuse("finish() with containers still open");
    if (roots_.size() != 1) misuse("finish() needs exactly one top-level value");

    const std::size_t scalarCount = scalarOffsets_.size();
    const std::size_t objectCount = scalarCount + containers_.size();
    const std::size_t refSize = widthFor(objectCount - 1);
    const auto id = [&](Ref ref) -> std::uint64_t { return ref & containerBit ? scalarCount + (ref & ~containerBit) : ref; };

    Bytes out = std::move(scalars_);
    out.reserve(out.size() + refs_.size() * refSize + containers_.size() * 4 + objectCount * 4 + 32);

    std::vector<std::uint64_t> offsets(scalarOffsets_.begin(), scalarOffsets_.end());
    offsets.reserve(objectCount);
    for (const Container& c : containers_) {
        offsets.push_back(out.size());
        putMarker(out, c.kind, c.kind == 0xD ? c.refCount / 2 : c.refCount);
        for (std::size_t i = 0; i < c.refCount; ++i) putBigEndian(out, id(refs_[c.firstRef + i]), refSize);
    }

    const std::uint64_t tableOffset = out.size();
    const std::size_t offsetSize = widthFor(offsets.back());
    for (std::uint64_t offset : offsets) putBigEndian(out, offset, offsetSize);

    out.insert(out.end(), 6, 0);
    out.push_back(static_cast<std::uint8_t>(offsetSize));
    out.push_back(static_cast<std::uint8_t>(refSize));
    putBigEndian(out, objectCount, 8);
    putBigEndian(out, id(roots_.front()), 8);
    putBigEndian(out, tableOffset, 8);
    return out;
}

BinaryWriter::Ref BinaryWriter::string(std::string_view text) {
    const std::size_t start = scalars_.size();
    if (detail::isAscii(text)) {
        putMarker(scalars_, 0x5, text.size());
        scalars_.insert(scalars_.end(), text.begin(), text.end());
    } else {
        const std::u16string units = detail::utf16FromUtf8(text);
        putMarker(scalars_, 0x6, units.size());
        for (char16_t unit : units) putBigEndian(scalars_, unit, 2);
    }
    return share(start);
}

BinaryWriter::Ref BinaryWriter::scalar(const Value& value) {
    if (const std::string* text = value.asString()) return string(*text);
    const std::size_t start = scalars_.size();
    Bytes& out = scalars_;
    if (const std::int64_t* v = value.asInteger()) {
        // 1-, 2- and 4-byte integers are unsigned; negative values take 8 bytes.
        const std::size_t width = *v < 0 ? 8 : widthFor(static_cast<std::uint64_t>(*v));
        out.push_back(static_cast<std::uint8_t>(0x10 | log2Width(width)));
        putBigEndian(out, static_cast<std::uint64_t>(*v), width);
    } else if (const double* real = value.asReal()) {
        out.push_back(static_cast<std::uint8_t>(0x23));
        putDouble(out, *real);
    } else if (const bool* flag = value.asBoolean()) {
        out.push_back(static_cast<std::uint8_t>(*flag ? 0x09 : 0x08));
    } else if (const Date* date = value.asDate()) {
        out.push_back(static_cast<std::uint8_t>(0x33));
        putDouble(out, date->seconds());
    } else if (const Data* data = value.asData()) {
        putMarker(out, 0x4, data->size());
        out.insert(out.end(), data->begin(), data->end());
    } else if (const Unsigned* big = value.asUnsigned()) {
        out.push_back(static_cast<std::uint8_t>(0x14));
        putBigEndian(out, 0, 8);
        putBigEndian(out, big->value, 8);
    } else if (const Uid* uid = value.asUid()) {
        const std::size_t width = widthFor(uid->value);
        out.push_back(static_cast<std::uint8_t>(0x80 | (width - 1)));
        putBigEndian(out, uid->value, width);
    }
    return share(start);
}

// Keeps the scalar just encoded at `start` of the buffer, or drops it for its twin.
// Open addressing over scalar indices: an icon state has thousands of scalars, and a
// node-based set would cost an allocation and a cache miss for each.
BinaryWriter::Ref BinaryWriter::share(std::size_t start) {
    const std::string_view fresh = bufferView().substr(start);
    const std::size_t hash = std::hash<std::string_view>()(fresh);
    if (slots_.empty()) growSlots();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask) {
        const std::size_t index = slots_[i] - 1;
        if (hashes_[index] == hash && encoded(index) == fresh) {
            scalars_.resize(start);
            return static_cast<Ref>(index);
        }
    }
    if (scalarOffsets_.size() >= containerBit - 1) throw Error("cannot write a property list of more than 2^31 values");
    scalarOffsets_.push_back(start);
    committedEnd_ = scalars_.size();
    hashes_.push_back(hash);
    const auto entry = static_cast<std::uint32_t>(scalarOffsets_.size());
    if (std::size_t{entry} * 2 > slots_.size()) {
        growSlots();  // re-places every entry, this one included
    } else {
        place(entry, hash);
    }
    return entry - 1u;
}

std::string_view BinaryWriter::bufferView() const {
    return std::string_view(reinterpret_cast<const char*>(scalars_.data()), scalars_.size());
}

std::string_view BinaryWriter::encoded(std::size_t index) const {
    const std::size_t begin = scalarOffsets_[index];
    const std::size_t end = index + 1 < scalarOffsets_.size() ? scalarOffsets_[index + 1] : committedEnd_;
    return bufferView().substr(begin, end - begin);
}

void BinaryWriter::growSlots() {
    const std::vector<std::uint32_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
    for (std::uint32_t entry = 1; entry <= scalarOffsets_.size(); ++entry) place(entry, hashes_[entry - 1]);
}

void BinaryWriter::place(std::uint32_t entry, std::size_t hash) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = entry;
}

namespace detail {

Bytes writeBinary(const Value& value) {
    BinaryWriter writer;
    writer.value(value);
    return writer.finish();
}

}  // namespace detail

}  // namespace gridmoor::plist
