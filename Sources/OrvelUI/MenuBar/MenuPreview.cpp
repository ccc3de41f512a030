#include "OrvelUI/MenuBar/MenuPreview.hpp"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>

#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelUI/Theme/BrandMarkViews.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin::MenuPreview {
namespace {

using Look = MenuBarContent::StatusLook;
constexpr double scale = 2; // pixels per point

QColor grey(int white, double alpha) {
    return QColor::fromRgbF(white, white, white, static_cast<float>(alpha));
}

QColor rgb(double red, double green, double blue) {
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue));
}

const QFont& titleFont() {
    static const QFont font = themeFont(13, FontStyle::Weight::regular);
    return font;
}

const QFont& subtitleFont() {
    static const QFont font = themeFont(11, FontStyle::Weight::regular);
    return font;
}

const QFont& checkFont() {
    static const QFont font = themeFont(13, FontStyle::Weight::semibold);
    return font;
}

// Text whose digits take equal cells, as the recording clock is drawn.
struct Text {
    QString text;
    QFont font;
    bool equalDigits = false;

    double digitCell() const {
        const QFontMetricsF metrics(font);
        double widest = 0;
        for (char digit = '0'; digit <= '9'; ++digit)
            widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
        return widest;
    }
    double width() const {
        const QFontMetricsF metrics(font);
        if (!equalDigits) return metrics.horizontalAdvance(text);
        const double cell = digitCell();
        double total = 0;
        for (const QChar character : text)
            total += character.isDigit() ? cell : metrics.horizontalAdvance(character);
        return total;
    }
    double height() const { return QFontMetricsF(font).height(); }

    // Draws with the top of its line at `top`.
    void draw(QPainter& painter, double x, double top, const QColor& color) const {
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(color);
        const double baseline = top + metrics.ascent();
        if (!equalDigits) {
            painter.drawText(QPointF(x, baseline), text);
            return;
        }
        const double cell = digitCell();
        for (const QChar character : text) {
            const double advance = character.isDigit() ? cell : metrics.horizontalAdvance(character);
            const double inset = character.isDigit() ? (cell - metrics.horizontalAdvance(character)) / 2 : 0;
            painter.drawText(QPointF(x + inset, baseline), QString(character));
            x += advance;
        }
    }
};

Text plain(const std::string& text, const QFont& font) {
    return {qtText(text), font, false};
}

// The status item's images, drawn in points. A template image is drawn in one colour and
// painted with that colour's opacity; the recording image keeps its own colours.
struct Image {
    double width = 0;
    double height = 0;
    bool isTemplate = true;
    std::function<void(QPainter&, const QColor& ink)> paint;
};

// The brand icon, drawn through the SVG decoder at the pictures' scale, in `ink`.
void paintMark(QPainter& painter, const QColor& ink, double x, double y) {
    static const std::optional<QImage> mark = tovrin::markImage(scale);
    if (!mark) return;
    painter.drawImage(QRectF(x, y, 17, 13), tinted(*mark, ink));
}

Image markImage() {
    return {17, 13, true, [](QPainter& painter, const QColor& ink) { paintMark(painter, ink, 0, 0); }};
}

// The brand mark's left glyph in the text colour and its right glyph in red.
Image recordingImage(Appearance appearance) {
    const QColor text = appearance == Appearance::dark ? QColor(Qt::white) : QColor(Qt::black);
    return {17, 13, false, [text](QPainter& painter, const QColor&) {
                drawMark(painter, QRectF(0, 0, 17, 13), text, QColor(0xFF, 0x3B, 0x30), 1);
            }};
}

// The warning triangle beside the mark, 11 by 10 points.
constexpr double triangleWidth = 11;
constexpr double triangleHeight = 10;

Image alertImage() {
    return {17 + 4 + triangleWidth, 16, true, [](QPainter& painter, const QColor& ink) {
                paintMark(painter, ink, 0, (16 - 13) / 2.0);
                drawSymbol(painter, "exclamationmark.triangle",
                           QRectF(21, (16 - triangleHeight) / 2, triangleWidth, triangleHeight), ink, 1.3);
            }};
}

// The chevron of a row with a submenu: 6 by 10 points.
Image chevronImage() {
    return {6, 10, true, [](QPainter& painter, const QColor& ink) {
                painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.setBrush(Qt::NoBrush);
                painter.drawPolyline(QPolygonF({QPointF(1, 1), QPointF(5, 5), QPointF(1, 9)}));
            }};
}

// Draws the image at (x, y); a template image in `ink` at the ink's opacity, or at
// `opacity` when given.
void drawImage(QPainter& painter, const Image& image, double x, double y, const QColor& ink,
               std::optional<double> opacity = std::nullopt) {
    QImage layer(static_cast<int>(std::ceil(image.width * scale)), static_cast<int>(std::ceil(image.height * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    layer.setDevicePixelRatio(scale);
    {
        QPainter inner(&layer);
        inner.setRenderHint(QPainter::Antialiasing);
        QColor opaque = ink;
        opaque.setAlphaF(1);
        image.paint(inner, opaque);
    }
    painter.save();
    painter.setOpacity(image.isTemplate ? opacity.value_or(ink.alphaF()) : 1.0);
    painter.drawImage(QPointF(x, y), layer);
    painter.restore();
}

Image imageOf(const Look& look, Appearance appearance) {
    switch (look.kind) {
    case Look::Kind::recording: return recordingImage(appearance);
    case Look::Kind::meeting:
    case Look::Kind::processing:
    case Look::Kind::idle: return markImage();
    case Look::Kind::alert:
    case Look::Kind::recordingAlert: return alertImage();
    }
    return markImage();
}

std::optional<Text> lookText(const Look& look) {
    switch (look.kind) {
    case Look::Kind::recording: return Text{qtText(" " + look.text), titleFont(), true};
    case Look::Kind::meeting:
    case Look::Kind::processing: return Text{qtText(" " + look.text), titleFont(), false};
    case Look::Kind::idle:
    case Look::Kind::alert:
    case Look::Kind::recordingAlert: return std::nullopt;
    }
    return std::nullopt;
}

double statusItemWidth(const Look& look, Appearance appearance) {
    const auto text = lookText(look);
    return (text ? text->width() : 0) + imageOf(look, appearance).width + 16;
}

void drawStatusItem(QPainter& painter, const Look& look, const Colors& palette, Appearance appearance, bool highlighted,
                    double x, double y) {
    const Image image = imageOf(look, appearance);
    const auto text = lookText(look);
    if (highlighted) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.hover);
        painter.drawRoundedRect(QRectF(x, y + 2, statusItemWidth(look, appearance), 20), 10, 10);
    }
    drawImage(painter, image, x + 8, y + (24 - image.height) / 2, palette.barText);
    if (text) text->draw(painter, x + 8 + image.width, y + (24 - text->height()) / 2, palette.barText);
}

double rowHeight(const MenuEntry& entry) {
    switch (entry.kind()) {
    case MenuEntry::Kind::header: return 24;
    case MenuEntry::Kind::separator: return 11;
    case MenuEntry::Kind::item: return entry.row().subtitle ? 36 : 24;
    }
    return 24;
}

double leadingOf(const std::vector<MenuEntry>& entries) {
    const bool checked = std::any_of(entries.begin(), entries.end(), [](const MenuEntry& entry) {
        return entry.kind() == MenuEntry::Kind::item && entry.row().checked;
    });
    return checked ? 34 : 16;
}

void drawShadow(QPainter& painter, const QRectF& panel) {
    // Black at 0.28, blurred over 18 points, 6 points down: a box blur of three passes.
    constexpr double blur = 18;
    const QRectF area = panel.adjusted(-blur, -blur, blur, blur);
    const int width = static_cast<int>(std::ceil(area.width() * scale));
    const int height = static_cast<int>(std::ceil(area.height() * scale));
    QImage mask(width, height, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter inner(&mask);
        inner.setRenderHint(QPainter::Antialiasing);
        inner.scale(scale, scale);
        inner.setPen(Qt::NoPen);
        inner.setBrush(QColor(0, 0, 0, 255));
        inner.drawRoundedRect(QRectF(blur, blur, panel.width(), panel.height()), 12, 12);
    }
    const int radius = static_cast<int>(blur * scale / 6);
    std::vector<int> line;
    for (int pass = 0; pass < 3; ++pass) {
        for (int row = 0; row < height; ++row) {
            uchar* pixels = mask.scanLine(row);
            line.assign(pixels, pixels + width);
            int sum = 0;
            for (int column = -radius; column <= radius; ++column) sum += line[std::clamp(column, 0, width - 1)];
            for (int column = 0; column < width; ++column) {
                pixels[column] = static_cast<uchar>(sum / (2 * radius + 1));
                sum += line[std::min(column + radius + 1, width - 1)] - line[std::max(column - radius, 0)];
            }
        }
        for (int column = 0; column < width; ++column) {
            line.resize(height);
            for (int row = 0; row < height; ++row) line[row] = mask.scanLine(row)[column];
            int sum = 0;
            for (int row = -radius; row <= radius; ++row) sum += line[std::clamp(row, 0, height - 1)];
            for (int row = 0; row < height; ++row) {
                mask.scanLine(row)[column] = static_cast<uchar>(sum / (2 * radius + 1));
                sum += line[std::min(row + radius + 1, height - 1)] - line[std::max(row - radius, 0)];
            }
        }
    }
    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    for (int row = 0; row < height; ++row) {
        const uchar* alpha = mask.constScanLine(row);
        auto* out = reinterpret_cast<QRgb*>(shadow.scanLine(row));
        for (int column = 0; column < width; ++column) out[column] = qRgba(0, 0, 0, static_cast<int>(alpha[column] * 0.28));
    }
    shadow.setDevicePixelRatio(scale);
    painter.drawImage(QPointF(area.x(), area.y() + 6), shadow);
}

void drawMenu(QPainter& painter, const std::vector<MenuEntry>& entries, const Colors& palette,
              const std::optional<std::string>& openTitle, const QRectF& panel) {
    drawShadow(painter, panel);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.background);
    painter.drawRoundedRect(panel, 12, 12);
    painter.setPen(QPen(palette.border, 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(panel.adjusted(0.25, 0.25, -0.25, -0.25), 12, 12);

    const double x = panel.x();
    const double w = panel.width();
    const double textX = x + leadingOf(entries);
    const double rightEdge = x + w - 16;
    double rowTop = panel.y() + 6;
    for (const auto& entry : entries) {
        const double height = rowHeight(entry);
        switch (entry.kind()) {
        case MenuEntry::Kind::header:
            plain(entry.text(), titleFont()).draw(painter, textX, rowTop + 4, palette.header);
            break;
        case MenuEntry::Kind::separator:
            painter.fillRect(QRectF(x + 16, rowTop + 5, w - 32, 0.5), palette.separator);
            break;
        case MenuEntry::Kind::item: {
            const MenuItemSpec& menuRow = entry.row();
            const bool open = openTitle && menuRow.title == *openTitle && menuRow.children;
            QColor title = menuRow.enabled ? palette.primary : palette.disabled;
            QColor subtitle = menuRow.enabled ? palette.secondary : palette.disabled;
            QColor key = palette.secondary;
            QColor arrow = palette.secondary;
            if (open) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(palette.accent);
                painter.drawRoundedRect(QRectF(x + 5, rowTop, w - 10, height), 8, 8);
                title = key = arrow = QColor(Qt::white);
                subtitle = QColor::fromRgbF(1, 1, 1, 0.8f);
            }
            const double titleTop = rowTop + (menuRow.subtitle ? 3 : 4);
            if (menuRow.checked) plain("✓", checkFont()).draw(painter, x + 14, titleTop, title);
            plain(menuRow.title, titleFont()).draw(painter, textX, titleTop, title);
            if (menuRow.subtitle) plain(*menuRow.subtitle, subtitleFont()).draw(painter, textX, titleTop + 17, subtitle);
            if (const std::string shortcut = keyText(menuRow); !shortcut.empty()) {
                const Text text = plain(shortcut, titleFont());
                text.draw(painter, rightEdge - text.width(), rowTop + (height - text.height()) / 2, key);
            }
            if (menuRow.children) {
                const Image chevron = chevronImage();
                drawImage(painter, chevron, rightEdge - chevron.width, rowTop + (height - chevron.height) / 2, arrow,
                          open ? 1.0 : palette.secondary.alphaF());
            }
            break;
        }
        }
        rowTop += height;
    }
}

std::optional<QByteArray> png(double width, double height, const std::function<void(QPainter&)>& draw) {
    QImage image(static_cast<int>(width * scale), static_cast<int>(height * scale), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return std::nullopt;
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        draw(painter);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return std::nullopt;
    return bytes;
}

} // namespace

Colors colors(Appearance appearance) {
    if (appearance == Appearance::dark) {
        return {grey(1, 0.88), grey(1, 0.55), grey(1, 0.42),         grey(1, 0.32),
                rgb(0.13, 0.135, 0.145), grey(1, 0.14), rgb(0.10, 0.105, 0.12), grey(1, 0.92),
                grey(1, 0.18), grey(1, 0.12), rgb(0.17, 0.19, 0.24),  QColor(0x0A, 0x84, 0xFF)};
    }
    return {grey(0, 0.85), grey(0, 0.52), grey(0, 0.42),           grey(0, 0.28),
            rgb(0.965, 0.965, 0.965), grey(0, 0.12), rgb(0.86, 0.87, 0.89), grey(0, 0.85),
            grey(0, 0.12), grey(0, 0.10), rgb(0.78, 0.81, 0.86),    QColor(0x00, 0x7A, 0xFF)};
}

std::string keyText(const MenuItemSpec& menuRow) {
    if (menuRow.combo) return menuRow.combo->display();
    if (menuRow.key.empty()) return {};
    std::string key = menuRow.key;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return (menuRow.commandOnly ? "Ctrl+" : "Ctrl+Alt+Super+") + key;
}

double menuWidth(const std::vector<MenuEntry>& entries) {
    double widest = 0;
    for (const auto& entry : entries) {
        double row = 0;
        switch (entry.kind()) {
        case MenuEntry::Kind::header: row = plain(entry.text(), titleFont()).width(); break;
        case MenuEntry::Kind::separator: break;
        case MenuEntry::Kind::item: {
            const MenuItemSpec& menuRow = entry.row();
            row = plain(menuRow.title, titleFont()).width();
            if (menuRow.subtitle) row = std::max(row, plain(*menuRow.subtitle, subtitleFont()).width());
            if (const std::string shortcut = keyText(menuRow); !shortcut.empty())
                row += plain(shortcut, titleFont()).width() + 28;
            if (menuRow.children) row += 28;
            break;
        }
        }
        widest = std::max(widest, row);
    }
    if (entries.empty()) return 220;
    return std::max(std::ceil(widest + leadingOf(entries) + 16), 220.0);
}

double menuHeight(const std::vector<MenuEntry>& entries) {
    double height = 12;
    for (const auto& entry : entries) height += rowHeight(entry);
    return height;
}

std::optional<QByteArray> stripPicture(const std::vector<Look>& looks, Appearance appearance) {
    const Colors palette = colors(appearance);
    std::vector<double> widths;
    double total = 0;
    for (const auto& look : looks) {
        widths.push_back(statusItemWidth(look, appearance));
        total += widths.back();
    }
    const double width = 28 * (static_cast<double>(looks.size()) + 1) + total;
    return png(width, 40, [&](QPainter& painter) {
        painter.fillRect(QRectF(0, 0, width, 40), palette.bar);
        double x = 28;
        for (std::size_t index = 0; index < looks.size(); ++index) {
            drawStatusItem(painter, looks[index], palette, appearance, false, x, 8);
            x += widths[index] + 28;
        }
    });
}

std::optional<QByteArray> menuPicture(const std::vector<MenuEntry>& entries, const Look& look,
                                      const std::optional<std::string>& openSubmenu, Appearance appearance) {
    const Colors palette = colors(appearance);
    const double w = menuWidth(entries);
    const double h = menuHeight(entries);

    const std::vector<MenuEntry>* submenu = nullptr;
    double offset = 0;
    if (openSubmenu) {
        double rowTop = 6;
        for (const auto& entry : entries) {
            if (entry.kind() == MenuEntry::Kind::item && entry.row().title == *openSubmenu && entry.row().children) {
                submenu = &*entry.row().children;
                offset = rowTop - 6;
                break;
            }
            rowTop += rowHeight(entry);
        }
    }
    double width = w + 34 + 40;
    double height = h + 29 + 40;
    double w2 = 0;
    double h2 = 0;
    if (submenu) {
        w2 = menuWidth(*submenu);
        h2 = menuHeight(*submenu);
        width = std::max(w + 34, w + 30 + w2) + 40;
        height = std::max(h + 29, offset + 29 + h2) + 40;
    }
    return png(width, height, [&](QPainter& painter) {
        painter.fillRect(QRectF(0, 0, width, height), palette.desktop);
        painter.fillRect(QRectF(0, 0, width, 24), palette.bar);
        drawStatusItem(painter, look, palette, appearance, true, 40, 0);
        drawMenu(painter, entries, palette, openSubmenu, QRectF(34, 29, w, h));
        if (submenu) drawMenu(painter, *submenu, palette, std::nullopt, QRectF(w + 30, 29 + offset, w2, h2));
    });
}

} // namespace tovrin::MenuPreview
