#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Notes/TranscriptDocument.hpp"

namespace tovrin {

// The transcript of the detail view: which paragraph is playing, and the renaming of a speaker
// through a small dialog. It reads no file; the owner carries out a rename.
class TranscriptBody {
public:
    using Rename = std::function<void(const std::string& oldName, const std::string& newName)>;
    using CanRename = std::function<bool(const std::string& oldName, const std::string& newName)>;

    TranscriptBody(std::vector<TranscriptDocument::Paragraph> paragraphs, std::optional<double> playing, Rename rename,
                   CanRename canRename);

    const std::vector<TranscriptDocument::Paragraph>& paragraphs() const { return m_paragraphs; }
    // The index of the paragraph at the playback position (half a second early), if any.
    std::optional<std::size_t> playingParagraph() const;
    static std::optional<std::size_t> playingParagraph(const std::vector<TranscriptDocument::Paragraph>& paragraphs,
                                                       std::optional<double> playing);

    bool canStartRename() const { return static_cast<bool>(m_rename); }
    // Opens the dialog for `speaker`; the field starts empty for a numbered speaker or "Me".
    void startRename(const std::string& speaker);
    const std::optional<std::string>& renaming() const { return m_renaming; }
    std::string newName;
    // Renames when the owner allows the new name; the dialog closes either way.
    void commit();
    void cancel();

private:
    std::vector<TranscriptDocument::Paragraph> m_paragraphs;
    std::optional<double> m_playing;
    Rename m_rename;
    CanRename m_canRename;
    std::optional<std::string> m_renaming;
};

} // namespace tovrin
