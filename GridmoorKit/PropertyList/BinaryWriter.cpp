// Writer for the binary property-list form ("bplist00", version 1.0).
//
// Layout of the output: the header, every scalar object (encoded once, straight into one
// buffer, in the order first met), then every container, the offset table and the trailer.
// Containers come last because their references can only be sized once the number of
// objects is known.

#include "PropertyList/BinaryWriter.hpp"

#include <array>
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

std::size_t markerSize(std::uint64_t count) { return count < 15 ? 1 : 2 + widthFor(count); }

// Writes `v` in `width` bytes at `p`, big-endian, and returns the end.
std::uint8_t* storeBigEndian(std::uint8_t* p, std::uint64_t v, std::size_t width) {
    for (std::size_t i = width; i-- > 0;) *p++ = static_cast<std::uint8_t>(v >> (8 * i));
    return p;
}

std::uint64_t load64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

std::uint64_t load32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A fast hash of an encoded scalar, most of them a few bytes long. Only for telling
// scalars apart; equal hashes are always confirmed by comparing the bytes. The last bytes
// are read with loads that may overlap the ones before, never byte by byte.
std::uint64_t hashBytes(std::string_view bytes) {
    const char* p = bytes.data();
    const std::size_t n = bytes.size();
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    std::uint64_t tail;
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            h = (h ^ load64(p + i)) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 31;
        }
        tail = load64(p + n - 8);
    } else if (n >= 4) {
        tail = load32(p) << 32 | load32(p + n - 4);
    } else {
        tail = n == 0 ? 0 : std::uint64_t{static_cast<std::uint8_t>(p[0])} << 16 |
                                std::uint64_t{static_cast<std::uint8_t>(p[n / 2])} << 8 | static_cast<std::uint8_t>(p[n - 1]);
    }
    // The final mix spreads every input bit over the low bits, which pick the slot.
    h ^= tail;
    h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDull;
    h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

}  // namespace

struct BinaryWriter::State {
    // An object before the final numbering: the index-th scalar, or with `containerBit`
    // the index-th container. Four bytes, since an icon state makes tens of thousands.
    static constexpr Ref containerBit = Ref{1} << 31;
    struct Container {
        std::uint8_t kind;  // 0xA array, 0xD dictionary
        std::size_t firstRef = 0;
        std::size_t refCount = 0;  // a dictionary's run holds its keys, then its values
        std::uint64_t offset = 0;  // in the output, once `finish` places it
    };
    struct Frame {
        std::size_t container;
        std::size_t mark;  // where its references start in `pending`
        bool expectingValue = false;
    };
    // Open addressing over scalar indices: an icon state has thousands of scalars, and a
    // node-based set would cost an allocation and a cache miss for each.
    struct Slot {
        std::uint32_t entry = 0;  // 0 = empty, else scalar index + 1
        std::uint32_t hash = 0;   // the low half of the scalar's hash
    };

    // The last keys written, by length and first and last letter: a layout repeats a handful
    // of keys thousands of times, and a key found here is neither encoded nor hashed again.
    struct RecentKey {
        std::string text;
        Ref ref = 0;
        bool used = false;
    };
    std::array<RecentKey, 32> recentKeys;
    static std::size_t recentSlot(std::string_view key) {
        return (key.size() * 7 + static_cast<unsigned char>(key.front()) * 3 + static_cast<unsigned char>(key.back())) % 32;
    }

    std::vector<std::size_t> scalarOffsets;  // where each scalar starts in the output
    std::size_t committedEnd = 8;            // the end of the last kept scalar
    std::vector<Slot> slots;
    std::vector<Container> containers;
    std::vector<Ref> refs;     // the containers' references, each container's run contiguous
    std::vector<Ref> pending;  // references of the containers still open
    std::vector<Frame> frames;
    std::vector<Ref> roots;

    std::size_t footprint() const {
        return scalarOffsets.capacity() * sizeof(std::size_t) + slots.capacity() * sizeof(Slot) +
               containers.capacity() * sizeof(Container) + (refs.capacity() + pending.capacity()) * sizeof(Ref);
    }
    void reset() {
        scalarOffsets.clear();
        committedEnd = 8;
        std::fill(slots.begin(), slots.end(), Slot{});
        containers.clear();
        refs.clear();
        pending.clear();
        frames.clear();
        roots.clear();
        for (RecentKey& key : recentKeys) key.used = false;
    }
    void grow() {
        const std::vector<Slot> old = std::move(slots);
        slots.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
        // Re-placed by their stored hashes, which suffice while the table has under 2^32 slots.
        for (const Slot& slot : old) {
            if (slot.entry != 0) place(slot.entry, slot.hash);
        }
    }
    void place(std::uint32_t entry, std::uint32_t hash) {
        const std::size_t mask = slots.size() - 1;
        std::size_t i = hash & mask;
        while (slots[i].entry != 0) i = (i + 1) & mask;
        slots[i] = Slot{entry, hash};
    }
};

std::unique_ptr<BinaryWriter::State>& BinaryWriter::spare() {
    thread_local std::unique_ptr<State> kept;
    return kept;
}

BinaryWriter::BinaryWriter() : state_(std::move(spare())) {
    if (!state_) state_ = std::make_unique<State>();
    static constexpr std::string_view header = "bplist00";
    out_.assign(header.begin(), header.end());
}

BinaryWriter::~BinaryWriter() {
    // A writer of a huge list gives its memory back instead of keeping it for the thread.
    if (!state_ || state_->footprint() > (std::size_t{4} << 20) || spare()) return;
    state_->reset();
    spare() = std::move(state_);
}

void BinaryWriter::beginArray() { begin(0xA); }

void BinaryWriter::beginDictionary() { begin(0xD); }

void BinaryWriter::begin(std::uint8_t kind) {
    State& s = *state_;
    if (s.frames.size() >= Limits::maxDepth) {
        throw Error("cannot write a property list nested deeper than " + std::to_string(Limits::maxDepth) + " levels");
    }
    if (s.containers.size() >= State::containerBit - 1) throw Error("cannot write a property list of more than 2^31 containers");
    s.containers.push_back(State::Container{kind});
    const std::size_t index = s.containers.size() - 1;
    add(static_cast<Ref>(index) | State::containerBit);
    s.frames.push_back(State::Frame{index, s.pending.size()});
}

void BinaryWriter::key(std::string_view text) {
    State& s = *state_;
    if (s.frames.empty() || s.containers[s.frames.back().container].kind != 0xD) misuse("a key outside a dictionary");
    if (s.frames.back().expectingValue) misuse("two keys in a row");
    Ref ref;
    State::RecentKey* recent = text.empty() ? nullptr : &s.recentKeys[State::recentSlot(text)];
    if (recent && recent->used && recent->text == text) {
        ref = recent->ref;
    } else {
        ref = string(text);
        if (recent) {
            recent->text.assign(text);
            recent->ref = ref;
            recent->used = true;
        }
    }
    s.pending.push_back(ref);
    s.frames.back().expectingValue = true;
}

void BinaryWriter::add(Ref ref) {
    State& s = *state_;
    if (s.frames.empty()) {
        s.roots.push_back(ref);
        return;
    }
    State::Frame& frame = s.frames.back();
    if (s.containers[frame.container].kind == 0xD) {
        if (!frame.expectingValue) misuse("a dictionary value without a key");
        frame.expectingValue = false;
    }
    s.pending.push_back(ref);
}

void BinaryWriter::end() {
    State& s = *state_;
    if (s.frames.empty()) misuse("end() without an open container");
    const State::Frame frame = s.frames.back();
    if (frame.expectingValue) misuse("a key without a value");
    s.frames.pop_back();
    State::Container& c = s.containers[frame.container];
    c.firstRef = s.refs.size();
    c.refCount = s.pending.size() - frame.mark;
    if (c.kind == 0xD) {
        // Gathered as key, value, key, value; the format wants all keys, then all values.
        for (std::size_t i = frame.mark; i < s.pending.size(); i += 2) s.refs.push_back(s.pending[i]);
        for (std::size_t i = frame.mark + 1; i < s.pending.size(); i += 2) s.refs.push_back(s.pending[i]);
    } else {
        s.refs.insert(s.refs.end(), s.pending.begin() + static_cast<std::ptrdiff_t>(frame.mark), s.pending.end());
    }
    s.pending.resize(frame.mark);
}

void BinaryWriter::value(const Value& value) {
    if (const Array* array = value.asArray()) {
        beginArray();
        for (const Value& item : *array) this->value(item);
        end();
    } else if (const Dictionary* dict = value.asDictionary()) {
        this->value(*dict);
    } else {
        add(scalar(value));
    }
}

void BinaryWriter::value(const Dictionary& dictionary) {
    beginDictionary();
    for (const auto& [k, item] : dictionary) {
        key(k);
        value(item);
    }
    end();
}

Bytes BinaryWriter::finish() {
    State& s = *state_;
    if (!s.frames.empty()) misuse("finish() with containers still open");
    if (s.roots.size() != 1) misuse("finish() needs exactly one top-level value");

    const std::size_t scalarCount = s.scalarOffsets.size();
    const std::size_t objectCount = scalarCount + s.containers.size();
    const std::size_t refSize = widthFor(objectCount - 1);
    const auto id = [&](Ref ref) -> std::uint64_t {
        return ref & State::containerBit ? scalarCount + (ref & ~State::containerBit) : ref;
    };

    // Every size is known now, so the output is sized once and filled in place.
    std::uint64_t end = out_.size();
    for (State::Container& c : s.containers) {
        c.offset = end;
        end += markerSize(c.kind == 0xD ? c.refCount / 2 : c.refCount) + c.refCount * refSize;
    }
    const std::uint64_t tableOffset = end;
    const std::uint64_t lastOffset = s.containers.empty() ? s.scalarOffsets.back() : s.containers.back().offset;
    const std::size_t offsetSize = widthFor(lastOffset);
    const std::size_t scalarsEnd = out_.size();
    out_.resize(tableOffset + objectCount * offsetSize + 32);

    std::uint8_t* p = out_.data() + scalarsEnd;
    for (const State::Container& c : s.containers) {
        const std::uint64_t count = c.kind == 0xD ? c.refCount / 2 : c.refCount;
        if (count < 15) {
            *p++ = static_cast<std::uint8_t>(c.kind << 4 | count);
        } else {
            *p++ = static_cast<std::uint8_t>(c.kind << 4 | 0x0F);
            const std::size_t width = widthFor(count);
            *p++ = static_cast<std::uint8_t>(0x10 | log2Width(width));
            p = storeBigEndian(p, count, width);
        }
        for (std::size_t i = 0; i < c.refCount; ++i) p = storeBigEndian(p, id(s.refs[c.firstRef + i]), refSize);
    }
    for (std::size_t offset : s.scalarOffsets) p = storeBigEndian(p, offset, offsetSize);
    for (const State::Container& c : s.containers) p = storeBigEndian(p, c.offset, offsetSize);

    p = storeBigEndian(p, 0, 6);
    *p++ = static_cast<std::uint8_t>(offsetSize);
    *p++ = static_cast<std::uint8_t>(refSize);
    p = storeBigEndian(p, objectCount, 8);
    p = storeBigEndian(p, id(s.roots.front()), 8);
    storeBigEndian(p, tableOffset, 8);
    return std::move(out_);
}

BinaryWriter::Ref BinaryWriter::string(std::string_view text) {
    const std::size_t start = out_.size();
    if (detail::isAscii(text)) {
        if (text.size() < 15) {
            // The common short text: its marker and bytes in one step.
            out_.resize(start + 1 + text.size());
            out_[start] = static_cast<std::uint8_t>(0x50 | text.size());
            std::memcpy(out_.data() + start + 1, text.data(), text.size());
        } else {
            putMarker(out_, 0x5, text.size());
            out_.insert(out_.end(), text.begin(), text.end());
        }
    } else {
        const std::u16string units = detail::utf16FromUtf8(text);
        putMarker(out_, 0x6, units.size());
        for (char16_t unit : units) putBigEndian(out_, unit, 2);
    }
    return share(start);
}

BinaryWriter::Ref BinaryWriter::scalar(const Value& value) {
    if (const std::string* text = value.asString()) return string(*text);
    const std::size_t start = out_.size();
    Bytes& out = out_;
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

// Keeps the scalar just encoded at `start` of the output, or drops it for its twin.
BinaryWriter::Ref BinaryWriter::share(std::size_t start) {
    State& s = *state_;
    const std::string_view all(reinterpret_cast<const char*>(out_.data()), out_.size());
    const std::string_view fresh = all.substr(start);
    const auto hash = static_cast<std::uint32_t>(hashBytes(fresh));
    if (s.slots.empty()) s.grow();
    const std::size_t mask = s.slots.size() - 1;
    for (std::size_t i = hash & mask; s.slots[i].entry != 0; i = (i + 1) & mask) {
        if (s.slots[i].hash != hash) continue;
        const std::size_t index = s.slots[i].entry - 1;
        const std::size_t begin = s.scalarOffsets[index];
        const std::size_t end = index + 1 < s.scalarOffsets.size() ? s.scalarOffsets[index + 1] : s.committedEnd;
        if (all.substr(begin, end - begin) == fresh) {
            out_.resize(start);
            return static_cast<Ref>(index);
        }
    }
    if (s.scalarOffsets.size() >= State::containerBit - 1) throw Error("cannot write a property list of more than 2^31 values");
    s.scalarOffsets.push_back(start);
    s.committedEnd = out_.size();
    const auto entry = static_cast<std::uint32_t>(s.scalarOffsets.size());
    // Kept at most three quarters full: the table stays small enough for the cache.
    if (std::size_t{entry} * 4 > s.slots.size() * 3) s.grow();
    s.place(entry, hash);
    return entry - 1u;
}

namespace detail {

Bytes writeBinary(const Value& value) {
    BinaryWriter writer;
    writer.value(value);
    return writer.finish();
}

}  // namespace detail

}  // namespace gridmoor::plist
