#include "Controller/OutsideImage.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>
#include <array>

namespace arranzo {

std::optional<QImage> OutsideImage::decodePNG(std::span<const std::uint8_t> bytes, const Limits& limits) {
    static constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < signature.size() || bytes.size() > limits.bytes || !std::equal(signature.begin(), signature.end(), bytes.begin())) {
        return std::nullopt;
    }
    // The reader reads the header only to tell the size: a few bytes that claim a huge image
    // are refused before any memory is taken for it.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > limits.side || size.height() > limits.side ||
        std::int64_t{size.width()} * size.height() > limits.pixels) {
        return std::nullopt;
    }
    // And a limit on what decoding may take, should the header and the data disagree.
    reader.setAllocationLimit(static_cast<int>(std::max<std::int64_t>(1, limits.pixels * 8 >> 20)));
    QImage image;
    if (!reader.read(&image) || image.isNull() || image.size() != size) return std::nullopt;
    return image;
}

}  // namespace arranzo
