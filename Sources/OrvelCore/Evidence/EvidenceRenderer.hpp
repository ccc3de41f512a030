#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvelCore/Capture/CursorTrack.hpp"
#include "OrvelCore/Evidence/EvidenceLayout.hpp"
#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Platform/MediaReader.hpp"
#include "OrvelCore/Theme/AudioPeaks.hpp"

namespace tovrin {

// Draws evidence: a PNG card of a moment (the screen, or the waveform of an audio
// recording, with the item's text) and a short looping GIF of the seconds around it. The
// drawing, text and encoding are the platform layer's (OrvelUI); what is decided about
// frames, moments, focus points, crops and GIF sizes is here, as static operations that
// need no display. Calls may run on any thread, several at once.
class EvidenceRenderer {
public:
    class RenderError final : public std::runtime_error, public UserFacingError {
    public:
        enum class Case { noFrame, noAudio, encodeFailed, tooLarge };
        explicit RenderError(Case errorCase);
        Case errorCase() const { return m_case; }
        std::string userMessage() const override;
        static std::string_view name(Case errorCase);

    private:
        Case m_case;
    };

    // What a card or GIF says.
    struct Caption {
        std::string text;      // the item's text
        double time = 0;       // the item's moment in seconds
        std::string recording; // the recording's display title; may be empty
        std::optional<Date> date;
        bool operator==(const Caption&) const = default;
    };

    // The fixed colours of every card and GIF, 0xRRGGBB.
    struct Palette {
        static constexpr std::uint32_t white = 0xFFFFFF;
        static constexpr std::uint32_t paper = 0xF3F2EE;
        static constexpr std::uint32_t ink = 0x141613;
        static constexpr std::uint32_t muted = 0x5A5D57;
        static constexpr std::uint32_t rule = 0xE8E6E0;
        static constexpr std::uint32_t accent = 0xB93A28;
        static constexpr std::uint32_t faint = 0xB9B7AF;
        static constexpr std::uint32_t brand = 0xE5452F;
    };

    using Picture = MediaReader::Picture;

    virtual ~EvidenceRenderer() = default;

    // The PNG card of the moment of `video` at the caption's time.
    virtual std::string card(const std::filesystem::path& video, const Caption& caption,
                             const std::optional<CursorTrack>& cursor) = 0;
    // The PNG card of an audio recording: its waveform around the caption's time.
    virtual std::string audioCard(const AudioPeaks& peaks, const Caption& caption) = 0;
    // The GIF of the seconds around the caption's time, at most `gifByteLimit` bytes.
    virtual std::string gif(const std::filesystem::path& video, const Caption& caption,
                            const std::optional<CursorTrack>& cursor) = 0;

    static constexpr std::size_t gifByteLimit = 2'000'000;
    static constexpr double gifLength = 3;

    // Frames and focus point.

    // The moment read for `time` of a medium `duration` long: not before 0, and 0.05 s before
    // the end at the latest.
    static double targetTime(double time, std::optional<double> duration);
    // The frame shown at `time` (else the last one within a second before). Throws noFrame,
    // or the reader's error when the file cannot be opened or probed.
    static Picture frame(MediaReader& reader, const std::filesystem::path& video, double time);
    // Where to centre the picture: the pointer at `time`, else the centre of what changed on
    // the screen in the half second before. Never throws.
    static std::optional<EvidenceLayout::UnitPoint> focusPoint(MediaReader& reader, const std::filesystem::path& video,
                                                               double time, const std::optional<CursorTrack>& cursor);
    // The frame at `time` and the focus point, from one read of the video: what `frame` and
    // `focusPoint` give, without decoding the seconds before the moment twice.
    struct Moment {
        Picture frame;
        std::optional<EvidenceLayout::UnitPoint> focus;
    };
    static Moment moment(MediaReader& reader, const std::filesystem::path& video, double time,
                         const std::optional<CursorTrack>& cursor);
    // The centre of the pixels that differ between two pictures, unless almost none or a
    // quarter or more of them do. Compared in grey at the smaller of the two sizes.
    static std::optional<EvidenceLayout::UnitPoint> changeCentre(const Picture& earlier, const Picture& later);
    // The grey picture (one byte a pixel) of `picture` scaled to `width` × `height`.
    static std::vector<std::uint8_t> grey(const Picture& picture, int width, int height);
    // The part `crop` of `picture`; empty when the crop lies outside it.
    static Picture cut(const Picture& picture, const EvidenceLayout::Rect& crop);
    // The picture scaled down to `width` (aspect kept) by averaging; unchanged when it is
    // not wider.
    static Picture narrowed(const Picture& picture, int width);
    // Collected GIF frames are kept at most this wide: no step of the plan is wider.
    static constexpr int collectedWidth = 800;

    // GIFs.

    // The frames of a GIF: the video's pictures in the clip window around the caption's time
    // at `captureRate` a second, each cut to the same crop around the focus point. A read that
    // fails after a good one repeats the frame before it. Throws noFrame when none was read.
    struct Collected {
        std::vector<Picture> frames;
        double start = 0;
        double end = 0;
    };
    static Collected collectFrames(MediaReader& reader, const std::filesystem::path& video, double time,
                                   const std::optional<CursorTrack>& cursor);

    // The rate frames are collected at: the highest rate of the fixed plan steps.
    static int captureRate(const std::vector<EvidenceLayout::GIFPlan>& plans);

    // Encodes the frames at `width` with each frame shown `delay` seconds.
    using GIFEncoder = std::function<std::string(const std::vector<const Picture*>& frames, int width, double delay)>;
    // Tries the plan steps in order (taking every s-th frame for a step's rate) and returns
    // the first GIF within the byte limit; else the frame nearest the moment alone, 400 wide,
    // shown for the whole window; else throws tooLarge.
    static std::string stepDown(const Collected& collected, double time, const GIFEncoder& encode);

    // Whether two frames' pixel bytes differ only in a few places (at most 24 bytes by more
    // than 16), so the second can be merged into the first.
    static bool bytesNearlyEqual(std::span<const std::uint8_t> kept, std::span<const std::uint8_t> next);

    // The product's web domain the footer and strip show: the host of the hosted service's
    // built-in address; empty when the build has none.
    static std::string serviceDomain();

    // The height of a GIF's caption strip for a GIF `width` wide.
    static int stripHeight(int width);
};

} // namespace tovrin
