#include "OrvelCore/Recordings/TranscriptBody.hpp"

namespace tovrin {

namespace {

constexpr double leadSeconds = 0.5; // a paragraph lights up just before its words are heard

} // namespace

TranscriptBody::TranscriptBody(std::vector<TranscriptDocument::Paragraph> paragraphs, std::optional<double> playing, Rename rename,
                               CanRename canRename)
    : m_paragraphs(std::move(paragraphs))
    , m_playing(playing)
    , m_rename(std::move(rename))
    , m_canRename(std::move(canRename)) {}

std::optional<std::size_t> TranscriptBody::playingParagraph() const { return playingParagraph(m_paragraphs, m_playing); }

std::optional<std::size_t> TranscriptBody::playingParagraph(const std::vector<TranscriptDocument::Paragraph>& paragraphs,
                                                            std::optional<double> playing) {
    if (!playing) return std::nullopt;
    for (std::size_t index = paragraphs.size(); index > 0; --index) {
        if (paragraphs[index - 1].time <= *playing + leadSeconds) return index - 1;
    }
    return std::nullopt;
}

void TranscriptBody::startRename(const std::string& speaker) {
    if (!m_rename) return;
    newName = speaker.starts_with("Speaker ") || speaker == "Me" ? std::string() : speaker;
    m_renaming = speaker;
}

void TranscriptBody::commit() {
    if (m_renaming && m_rename && m_canRename && m_canRename(*m_renaming, newName)) m_rename(*m_renaming, newName);
    m_renaming.reset();
}

void TranscriptBody::cancel() { m_renaming.reset(); }

} // namespace tovrin
