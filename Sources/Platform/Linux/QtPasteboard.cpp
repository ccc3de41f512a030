#include "Platform/Linux/QtPasteboard.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tovrin {
namespace {

// Formats Qt offers from its own conversions rather than from the clipboard's owner; the
// owner's own types carry the same contents.
bool isDerivedFormat(const QString& format) {
    return format == QLatin1String("application/x-qt-image");
}

// The program's own clipboard contents, which note when another application reads the text.
class WatchedMimeData final : public QMimeData {
public:
    explicit WatchedMimeData(std::shared_ptr<std::atomic<bool>> read)
        : m_read(std::move(read)) {}

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override {
        if (format.startsWith(QLatin1String("text/"))) m_read->store(true);
        return QMimeData::retrieveData(format, type);
    }

private:
    std::shared_ptr<std::atomic<bool>> m_read;
};

} // namespace

QtPasteboard::QtPasteboard(QObject* parent)
    : QObject(parent) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Another client taking the clipboard over is a change; the program's own writes are
    // counted when they are made, whenever Qt reports them.
    connect(clipboard, &QClipboard::changed, this, [this, clipboard](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard()) m_otherWrites += 1;
    });
}

std::int64_t QtPasteboard::changeCount() const {
    return m_ownWrites + m_otherWrites;
}

std::optional<PasteboardSnapshot> QtPasteboard::snapshot() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    PasteboardSnapshot snapshot;
    if (!data) return snapshot;
    const QStringList formats = data->formats();
    if (formats.isEmpty()) return snapshot;
    std::vector<PasteboardRepresentation> item;
    for (const QString& format : formats) {
        if (isDerivedFormat(format)) continue;
        const QByteArray bytes = data->data(format);
        // A type the owner lists but does not hand over would be lost by a restore.
        if (bytes.isEmpty() && format != QLatin1String(concealedType)) return std::nullopt;
        item.push_back({format.toStdString(), bytes.toStdString()});
    }
    snapshot.items.push_back(std::move(item));
    return snapshot;
}

void QtPasteboard::restore(const PasteboardSnapshot& snapshot) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    m_ownWrites += 1;
    if (snapshot.items.empty()) {
        clipboard->clear(QClipboard::Clipboard);
        return;
    }
    // X11 holds one item; the first one is what a paste would give.
    auto* data = new QMimeData;
    for (const PasteboardRepresentation& representation : snapshot.items.front()) {
        data->setData(QString::fromStdString(representation.type), QByteArray::fromStdString(representation.data));
    }
    clipboard->setMimeData(data, QClipboard::Clipboard);
}

bool QtPasteboard::hasBeenRead() const {
    return m_read->load();
}

void QtPasteboard::write(std::string_view text, std::span<const PasteboardMarker> markers) {
    m_read = std::make_shared<std::atomic<bool>>(false);
    auto* data = new WatchedMimeData(m_read);
    data->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    if (!markers.empty()) data->setData(QLatin1String(concealedType), QByteArrayLiteral("secret"));
    m_ownWrites += 1;
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

} // namespace tovrin
