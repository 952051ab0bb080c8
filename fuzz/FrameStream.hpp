#pragma once

// The bytes a hostile daemon or phone sends, taken as a stream of frames: each frame's header
// is read, its announced length checked, and its body read and decoded, as the device library
// does over a socket; what decodes goes to `interpret`. The stream ends where the bytes do.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "device/PlistBytes.hpp"
#include "error/CoreError.hpp"

namespace fuzzing {

template <std::size_t HeaderSize, typename Length>
void readFrames(const std::uint8_t* data, std::size_t size, Length bodyLength,
                const std::function<void(gridmoor::core::PlistNode)>& interpret) {
    using namespace gridmoor::core;
    std::size_t at = 0;
    for (int frame = 0; frame < 8 && size - at >= HeaderSize; ++frame) {
        std::uint8_t header[HeaderSize];
        std::memcpy(header, data + at, HeaderSize);
        at += HeaderSize;
        try {
            const std::size_t length = bodyLength(header);
            if (length > size - at) return;  // the peer would have to send more: the read waits, then times out
            const Bytes body(data + at, data + at + length);
            at += length;
            interpret(plist_bytes::decode(body));
        } catch (const CoreError&) {
            return;  // the operation ends with this error
        }
    }
}

}  // namespace fuzzing
