#include "Platform/Linux/QtImageProbe.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace tovrin {

std::optional<ImageProbe::Facts> QtImageProbe::probe(std::string_view bytes) {
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&buffer);
    if (!reader.canRead()) return std::nullopt;
    const QSize size = reader.size();
    if (!size.isValid()) return std::nullopt;
    const int count = reader.imageCount();
    return Facts{size.width(), size.height(), count <= 0 ? 1 : count};
}

} // namespace tovrin
