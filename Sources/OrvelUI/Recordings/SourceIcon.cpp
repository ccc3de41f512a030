#include "OrvelUI/Recordings/SourceIcon.hpp"

#include <QPainter>
#include <QPainterPath>

#include <map>

#include "OrvelCore/Platform/Workspace.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Recordings/RecordingsSymbols.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

namespace {

std::map<std::string, QImage>& keptIcons() {
    static std::map<std::string, QImage> icons;
    return icons;
}

} // namespace

std::optional<QImage> appIcon(Workspace* workspace, const std::optional<std::string>& bundleID) {
    auto& icons = keptIcons();
    if (!bundleID || bundleID->empty()) return std::nullopt;
    if (const auto known = icons.find(*bundleID); known != icons.end()) return known->second;
    if (!workspace) return std::nullopt;
    const auto png = workspace->applicationIconPNG(*bundleID);
    if (!png) return std::nullopt;
    QImage icon;
    if (!icon.loadFromData(reinterpret_cast<const uchar*>(png->data()), static_cast<int>(png->size()), "PNG"))
        return std::nullopt;
    icons.emplace(*bundleID, icon);
    return icon;
}

void forgetAppIcons() { keptIcons().clear(); }

SourceIcon::SourceIcon(std::optional<std::string> bundleID, int size, bool audio, bool voiceNote,
                       Workspace* workspace, QWidget* parent)
    : QWidget(parent)
    , m_bundleID(std::move(bundleID))
    , m_size(size)
    , m_audio(audio)
    , m_voiceNote(voiceNote)
    , m_workspace(workspace) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

const char* SourceIcon::tileSymbol(bool audio, bool voiceNote) {
    if (voiceNote) return "text.bubble";
    if (audio) return "mic";
    return "doc.text";
}

void SourceIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, m_size, m_size);
    if (!m_audio && !m_voiceNote) {
        if (const auto icon = appIcon(m_workspace, m_bundleID)) {
            painter.drawImage(square, *icon);
            return;
        }
    }
    QPainterPath tile;
    tile.addRoundedRect(square, 7, 7);
    painter.fillPath(tile, themeColor(Theme::hoverFill));
    // The symbol stands as tall as a glyph of a font of 0.42 of the side.
    const double glyph = m_size * 0.42;
    const QRectF box(square.center().x() - glyph / 2, square.center().y() - glyph / 2, glyph, glyph);
    paintRecordingsSymbol(painter, tileSymbol(m_audio, m_voiceNote), box, themeColor(Theme::secondaryInk),
                          std::max(1.0, m_size / 24.0));
}

} // namespace tovrin
