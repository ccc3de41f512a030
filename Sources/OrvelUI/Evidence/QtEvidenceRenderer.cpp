#include "OrvelUI/Evidence/QtEvidenceRenderer.hpp"

#include <gif_lib.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>

#include "OrvelCore/Evidence/EvidenceQuantizer.hpp"
#include "OrvelCore/Foundation/AppBundle.hpp"
#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace tovrin {

namespace {

using Case = EvidenceRenderer::RenderError::Case;
using EvidenceLayout::Rect;

constexpr int drawingDotsPerMetre = 2835; // 72 dpi: one point is one pixel
constexpr int pngDotsPerMetre = 5669;     // 144 dpi

QColor colour(std::uint32_t rgb) {
    return QColor::fromRgb(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
}

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QRectF qt(const Rect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

// The device every text is measured on: the canvas's resolution, whatever the screen's.
QPaintDevice* measuringDevice() {
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGBA8888_Premultiplied);
        image.setDotsPerMeterX(drawingDotsPerMetre);
        image.setDotsPerMeterY(drawingDotsPerMetre);
        return image;
    }();
    return &device;
}

// A face as the layout measures it.
class QtFace final : public EvidenceLayout::Face {
public:
    explicit QtFace(QFont font)
        : m_font(std::move(font))
        , m_metrics(m_font, measuringDevice()) {}
    double width(std::string_view text) const override { return m_metrics.horizontalAdvance(qt(text)); }
    std::size_t lineLength(std::u16string_view text, std::size_t start, double width) const override {
        if (start >= text.size()) return 0;
        const QString rest = QString::fromUtf16(text.data() + start, static_cast<qsizetype>(text.size() - start));
        QTextLayout layout(rest, m_font, measuringDevice());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        std::size_t length = 0;
        if (line.isValid()) {
            line.setLineWidth(width);
            length = static_cast<std::size_t>(std::max(0, line.textLength()));
        }
        layout.endLayout();
        return length;
    }

private:
    QFont m_font;
    QFontMetricsF m_metrics;
};

QFont face(const QString& family, const QString& fallback, double size, int weight) {
    QFont font(family);
    font.setPointSizeF(size);
    font.setWeight(weight >= 500 ? QFont::Medium : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    if (QFontInfo(font).family() != family) font.setFamily(fallback);
    return font;
}

class Painter {
public:
    explicit Painter(QImage& image)
        : m_painter(&image) {
        m_painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    }
    QPainter* operator->() { return &m_painter; }
    void fill(const QRectF& rect, std::uint32_t rgb) { m_painter.fillRect(rect, colour(rgb)); }
    // One line of text, its first glyph at x and its baseline at `baseline`.
    void text(std::string_view line, const QFont& font, std::uint32_t rgb, double x, double baseline) {
        m_painter.setFont(font);
        m_painter.setPen(colour(rgb));
        m_painter.drawText(QPointF(x, baseline), qt(line));
    }

private:
    QPainter m_painter;
};

double widthOf(std::string_view text, const QFont& font) {
    return QtFace(font).width(text);
}

const std::string separator = "  \u00B7  ";

void writeAll(GifFileType* file, const std::vector<std::array<std::uint8_t, 3>>& colours,
              const std::vector<std::uint8_t>& indices, int width, int height, double delay) {
    int size = 2;
    while (size < static_cast<int>(colours.size()))
        size *= 2;
    std::vector<GifColorType> entries(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    for (std::size_t index = 0; index < colours.size(); ++index)
        entries[index] = {colours[index][0], colours[index][1], colours[index][2]};
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(size, entries.data()),
                                                                   GifFreeMapObject);
    if (!map) throw EvidenceRenderer::RenderError(Case::encodeFailed);
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.UserInputFlag = false;
    control.DelayTime = static_cast<int>(std::clamp<long>(std::lround(delay * 100), 0, 65535));
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_OK ||
        EGifPutImageDesc(file, 0, 0, width, height, false, map.get()) != GIF_OK)
        throw EvidenceRenderer::RenderError(Case::encodeFailed);
    for (int row = 0; row < height; ++row) {
        auto* line =
            const_cast<GifPixelType*>(indices.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width));
        if (EGifPutLine(file, line, width) != GIF_OK) throw EvidenceRenderer::RenderError(Case::encodeFailed);
    }
}

int appendBytes(GifFileType* file, const GifByteType* bytes, int length) {
    static_cast<std::string*>(file->UserData)
        ->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    return length;
}

} // namespace

QtEvidenceRenderer::QtEvidenceRenderer(MediaReader& reader, std::string domain)
    : m_reader(reader)
    , m_domain(std::move(domain)) {}

std::vector<std::filesystem::path> QtEvidenceRenderer::fontFolders() {
    std::vector<std::filesystem::path> folders;
    if (const auto tree = AppBundle::url()) folders.push_back(*tree / "share" / "tovrin" / "Fonts");
    folders.push_back(AppBundle::executable().parent_path() / "fonts");
    return folders;
}

void QtEvidenceRenderer::registerFonts() {
    // Once per application object: the fonts a process adds go with its application.
    static std::mutex lock;
    static bool registered = false;
    std::lock_guard guard(lock);
    if (registered || QCoreApplication::instance() == nullptr) return;
    registered = true;
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] {
        std::lock_guard again(lock);
        registered = false;
    });
    for (const auto& folder : fontFolders()) {
        std::error_code error;
        std::vector<std::filesystem::path> fonts;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().extension() == ".ttf") fonts.push_back(entry.path());
        if (error || fonts.empty()) continue;
        std::sort(fonts.begin(), fonts.end());
        for (const auto& font : fonts)
            QFontDatabase::addApplicationFont(QString::fromStdString(font.string()));
        return;
    }
}

QFont QtEvidenceRenderer::monoFont(double size, int weight) {
    registerFonts();
    return face(QStringLiteral("JetBrains Mono"), QStringLiteral("DejaVu Sans Mono"), size, weight);
}

QFont QtEvidenceRenderer::serifFont(double size, int weight) {
    registerFonts();
    return face(QStringLiteral("Newsreader"), QStringLiteral("DejaVu Serif"), size, weight);
}

QFont QtEvidenceRenderer::sansFont(double size, int weight) {
    return face(QStringLiteral("Inter"), QStringLiteral("DejaVu Sans"), size, weight == 0 ? 400 : weight);
}

std::unique_ptr<EvidenceLayout::Face> QtEvidenceRenderer::measuring(const QFont& font) {
    return std::make_unique<QtFace>(font);
}

std::string QtEvidenceRenderer::dateText(Date date) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::getDefault();
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString pattern = generator->getBestPattern(Unicode::toICU(localized("d MMM yyyy")), status);
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    icu::UnicodeString text;
    format.format(static_cast<UDate>(milliseconds), text);
    return Unicode::fromICU(text);
}

QImage QtEvidenceRenderer::canvas(int width, int height) {
    if (width <= 0 || height <= 0) throw RenderError(Case::encodeFailed);
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) throw RenderError(Case::encodeFailed);
    image.setDotsPerMeterX(drawingDotsPerMetre);
    image.setDotsPerMeterY(drawingDotsPerMetre);
    image.fill(Qt::transparent);
    return image;
}

std::string QtEvidenceRenderer::png(const QImage& source) {
    QImage image = source;
    image.setDotsPerMeterX(pngDotsPerMetre);
    image.setDotsPerMeterY(pngDotsPerMetre);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (image.isNull() || !writer.write(image)) throw RenderError(Case::encodeFailed);
    return bytes.toStdString();
}

QImage QtEvidenceRenderer::image(const Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() < static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4)
        throw RenderError(Case::noFrame);
    // The pixels are opaque, so straight and premultiplied alpha are the same bytes.
    return QImage(picture.pixels.data(), picture.width, picture.height, picture.width * 4,
                  QImage::Format_RGBA8888_Premultiplied)
        .copy();
}

QImage QtEvidenceRenderer::drawCard(const QImage& picture, const Caption& caption) const {
    const QFont itemFace = serifFont(50, 400);
    const auto lines = EvidenceLayout::wrap(caption.text, QtFace(itemFace), EvidenceLayout::maximumLines,
                                            EvidenceLayout::pictureWidth);
    const auto layout = EvidenceLayout::card(static_cast<int>(lines.size()), picture.width(), picture.height());
    QImage card = canvas(static_cast<int>(layout.size.width), static_cast<int>(layout.size.height));
    {
        Painter painter(card);
        painter.fill(QRectF(0, 0, layout.size.width, layout.size.height), Palette::white);
        painter.fill(qt(layout.image), Palette::paper);
        const Rect fitted = EvidenceLayout::fit({double(picture.width()), double(picture.height())}, layout.image);
        painter->drawImage(qt(fitted), picture);
        painter->setPen(QPen(colour(Palette::rule), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(qt(layout.image).adjusted(1, 1, -1, -1));
        for (std::size_t index = 0; index < lines.size(); ++index)
            painter.text(lines[index], itemFace, Palette::ink, EvidenceLayout::margin,
                         layout.textTop + 46 + 64 * static_cast<double>(index));

        const QFont timeFace = monoFont(30, 500);
        const QFont titleFace = sansFont(30, 0);
        const std::string time = clockText(caption.time);
        painter.text(time, timeFace, Palette::accent, EvidenceLayout::margin, layout.metaBaseline);
        const double timeWidth = widthOf(time, timeFace);
        std::string meta = caption.recording;
        if (caption.date) {
            const std::string date = dateText(*caption.date);
            meta = caption.recording.empty() ? date : caption.recording + separator + date;
        }
        if (!meta.empty()) {
            const double x = EvidenceLayout::margin + timeWidth;
            const std::string shown = EvidenceLayout::truncate(separator + meta, QtFace(titleFace), 1544 - x);
            painter.text(shown, titleFace, Palette::muted, x, layout.metaBaseline);
        }
        painter.fill(QRectF(EvidenceLayout::margin, layout.ruleY, EvidenceLayout::pictureWidth, 2), Palette::rule);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour(Palette::brand));
        painter->drawEllipse(QRectF(56, layout.footerBaseline - 20.8, 17.6, 17.6));
        painter.text("tovrin", serifFont(40, 400), Palette::ink, 82.4, layout.footerBaseline);
        if (!m_domain.empty()) {
            const QFont domainFace = monoFont(26, 400);
            painter.text(m_domain, domainFace, Palette::muted, 1544 - widthOf(m_domain, domainFace),
                         layout.footerBaseline);
        }
    }
    return card;
}

std::string QtEvidenceRenderer::card(const std::filesystem::path& video, const Caption& caption,
                                     const std::optional<CursorTrack>& cursor) {
    const Moment moment = EvidenceRenderer::moment(m_reader, video, caption.time, cursor);
    const Rect crop =
        EvidenceLayout::cursorCrop(moment.focus, {double(moment.frame.width), double(moment.frame.height)});
    const Picture shown = cut(moment.frame, crop);
    if (shown.width <= 0 || shown.height <= 0) throw RenderError(Case::noFrame);
    return png(drawCard(image(shown), caption));
}

QImage QtEvidenceRenderer::waveform(const AudioPeaks& peaks, const Caption& caption) const {
    QImage picture = canvas(1488, 560);
    Painter painter(picture);
    painter.fill(QRectF(0, 0, 1488, 560), Palette::paper);
    const double duration = peaks.duration;
    double start = 0;
    double end = std::max(duration, 0.1);
    if (duration > 20) {
        start = std::min(duration - 20, std::max(caption.time - 10, 0.0));
        end = start + 20;
    }
    const std::vector<float> fractions = peaks.fractions();
    const std::vector<float> bars = AudioPeaks::levels(fractions, 99, start, end, 10);
    const double playhead = (caption.time - start) / std::max(end - start, 0.1) * 1392 + 48;
    painter->setPen(Qt::NoPen);
    for (std::size_t index = 0; index < bars.size(); ++index) {
        const double x = 48 + 14 * static_cast<double>(index);
        const double height = std::max(static_cast<double>(bars[index]) * 400, 8.0);
        QPainterPath bar;
        bar.setFillRule(Qt::WindingFill);
        bar.addRoundedRect(QRectF(x, 272 - height / 2, 8, height), 4, 4);
        painter->fillPath(bar, colour(x + 4 <= playhead ? Palette::ink : Palette::faint));
    }
    painter.fill(QRectF(playhead - 2, 48, 4, 448), Palette::accent);
    const QFont labels = monoFont(24, 400);
    painter.text(clockText(start), labels, Palette::muted, 48, 524);
    const std::string last = clockText(end);
    painter.text(last, labels, Palette::muted, 1440 - widthOf(last, labels), 524);
    return picture;
}

std::string QtEvidenceRenderer::audioCard(const AudioPeaks& peaks, const Caption& caption) {
    return png(drawCard(waveform(peaks, caption), caption));
}

void QtEvidenceRenderer::drawStrip(QImage& strip, const Caption& caption) const {
    const double width = strip.width();
    const double height = strip.height();
    Painter painter(strip);
    painter.fill(QRectF(0, 0, width, height), Palette::white);
    painter.fill(QRectF(0, 0, width, 1), Palette::rule);
    const double size = std::round(height * 0.4);
    const double margin = std::round(height * 0.45);
    const double baseline = std::round(height * 0.5 + size * 0.36);
    const QFont domainFace = monoFont(size * 0.85, 400);
    const double domainX = width - margin - widthOf(m_domain, domainFace);
    if (!m_domain.empty()) painter.text(m_domain, domainFace, Palette::muted, domainX, baseline);
    const QFont nameFace = serifFont(size * 1.15, 400);
    const double nameX = domainX - (m_domain.empty() ? 0 : 0.9 * size) - widthOf("tovrin", nameFace);
    painter.text("tovrin", nameFace, Palette::ink, nameX, baseline);
    const double dotX = nameX - 0.48 * size - 0.3 * size;
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour(Palette::brand));
    painter->drawEllipse(QRectF(dotX, baseline - 0.33 * size - 0.24 * size, 0.48 * size, 0.48 * size));
    const QFont timeFace = monoFont(size, 500);
    const std::string time = clockText(caption.time);
    painter.text(time, timeFace, Palette::accent, margin, baseline);
    const double timeWidth = widthOf(time, timeFace);
    const double room = dotX - size - (margin + timeWidth);
    if (!caption.recording.empty() && 3 * size < room) {
        const QFont titleFace = sansFont(size, 0);
        painter.text(EvidenceLayout::truncate(separator + caption.recording, QtFace(titleFace), room), titleFace,
                     Palette::muted, margin + timeWidth, baseline);
    }
}

std::string QtEvidenceRenderer::encodeGIF(const std::vector<const Picture*>& frames, int width, const Caption& caption,
                                          double delay) const {
    if (frames.empty()) throw RenderError(Case::noFrame);
    const Picture& first = *frames.front();
    if (first.width <= 0) throw RenderError(Case::noFrame);
    const int frameHeight = std::max(2, static_cast<int>(std::lround(double(width) * first.height / first.width)));
    const int stripHeight = EvidenceRenderer::stripHeight(width);
    const int height = frameHeight + stripHeight;
    QImage strip = canvas(width, stripHeight);
    drawStrip(strip, caption);

    struct Kept {
        QImage image;
        double delay;
    };
    std::vector<Kept> kept;
    for (const Picture* frame : frames) {
        QImage composed = canvas(width, height);
        {
            Painter painter(composed);
            painter->drawImage(QRectF(0, 0, width, frameHeight), image(*frame));
            painter->drawImage(QRectF(0, frameHeight, width, stripHeight), strip);
        }
        const std::span<const std::uint8_t> bytes(composed.constBits(),
                                                  static_cast<std::size_t>(composed.sizeInBytes()));
        if (!kept.empty()) {
            const QImage& last = kept.back().image;
            const std::span<const std::uint8_t> lastBytes(last.constBits(),
                                                          static_cast<std::size_t>(last.sizeInBytes()));
            if (bytesNearlyEqual(lastBytes, bytes)) {
                kept.back().delay += delay;
                continue;
            }
        }
        kept.push_back({std::move(composed), delay});
    }

    std::string data;
    int error = 0;
    GifFileType* file = EGifOpen(&data, appendBytes, &error);
    if (file == nullptr) throw RenderError(Case::encodeFailed);
    const auto close = [&file] {
        int ignored = 0;
        if (file != nullptr) EGifCloseFile(file, &ignored);
        file = nullptr;
    };
    try {
        EGifSetGifVersion(file, true);
        if (EGifPutScreenDesc(file, width, height, 8, 0, nullptr) != GIF_OK) throw RenderError(Case::encodeFailed);
        // Loops forever.
        const GifByteType loop[3] = {1, 0, 0};
        if (EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
            EGifPutExtensionBlock(file, 11, "NETSCAPE2.0") != GIF_OK ||
            EGifPutExtensionBlock(file, 3, loop) != GIF_OK || EGifPutExtensionTrailer(file) != GIF_OK)
            throw RenderError(Case::encodeFailed);
        for (const auto& frame : kept) {
            const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
            const auto reduced =
                EvidenceQuantizer::quantize(std::span<const std::uint8_t>(frame.image.constBits(), count * 4), count);
            writeAll(file, reduced.colours, reduced.indices, width, height, frame.delay);
        }
    } catch (...) {
        close();
        throw;
    }
    if (EGifCloseFile(file, &error) != GIF_OK) throw RenderError(Case::encodeFailed);
    return data;
}

std::string QtEvidenceRenderer::gif(const std::filesystem::path& video, const Caption& caption,
                                    const std::optional<CursorTrack>& cursor) {
    const Collected collected = collectFrames(m_reader, video, caption.time, cursor);
    return stepDown(collected, caption.time, [&](const std::vector<const Picture*>& frames, int width, double delay) {
        return encodeGIF(frames, width, caption, delay);
    });
}

} // namespace tovrin
