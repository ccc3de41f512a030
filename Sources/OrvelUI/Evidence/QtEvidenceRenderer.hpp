#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Evidence/EvidenceRenderer.hpp"

#include <QFont>
#include <QImage>

namespace tovrin {

// The evidence renderer drawn with QPainter on QImage, PNG through Qt and GIF through
// giflib. Needs a QGuiApplication (the "offscreen" platform is enough). The canvas is drawn
// at 72 dpi so that a point is a pixel; a PNG states 144 dpi.
class QtEvidenceRenderer final : public EvidenceRenderer {
public:
    // `domain`: the web domain drawn in the footer and the strip; empty draws none.
    QtEvidenceRenderer(MediaReader& reader, std::string domain = EvidenceRenderer::serviceDomain());

    std::string card(const std::filesystem::path& video, const Caption& caption,
                     const std::optional<CursorTrack>& cursor) override;
    std::string audioCard(const AudioPeaks& peaks, const Caption& caption) override;
    std::string gif(const std::filesystem::path& video, const Caption& caption,
                    const std::optional<CursorTrack>& cursor) override;

    // The pieces, for callers that want a picture rather than a file.
    QImage drawCard(const QImage& picture, const Caption& caption) const;
    QImage waveform(const AudioPeaks& peaks, const Caption& caption) const;
    std::string encodeGIF(const std::vector<const Picture*>& frames, int width, const Caption& caption,
                          double delay) const;
    void drawStrip(QImage& canvas, const Caption& caption) const;

    // A canvas of that size filled with nothing; throws encodeFailed when it cannot be made.
    static QImage canvas(int width, int height);
    // The PNG of an image, stating 144 dpi. Throws encodeFailed.
    static std::string png(const QImage& image);
    static QImage image(const Picture& picture);

    // The faces: JetBrains Mono, Newsreader and Inter when present, else DejaVu.
    static QFont monoFont(double size, int weight);
    static QFont serifFont(double size, int weight);
    static QFont sansFont(double size, int weight);
    // How the layout measures text set in `font` on the canvas.
    static std::unique_ptr<EvidenceLayout::Face> measuring(const QFont& font);
    // "d MMM yyyy" in the current locale's order.
    static std::string dateText(Date date);

    // The folders fonts are registered from, in order: the installed tree's, then the one
    // beside the executable. The fonts of the first folder with ".ttf" files are registered,
    // once per process.
    static std::vector<std::filesystem::path> fontFolders();
    static void registerFonts();

private:
    MediaReader& m_reader;
    std::string m_domain;
};

} // namespace tovrin
