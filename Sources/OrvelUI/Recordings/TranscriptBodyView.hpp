#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "OrvelCore/Recordings/TranscriptBody.hpp"

class QDialog;

namespace tovrin {

// The transcript as rows of time stamp, speaker and text; the playing paragraph is tinted, and
// a speaker's name opens the rename dialog when renaming is offered.
class TranscriptBodyView final : public QWidget {
public:
    TranscriptBodyView(TranscriptBody body, std::function<void(double seconds)> seek, QWidget* parent = nullptr);
    ~TranscriptBodyView() override;

    TranscriptBody& body() { return m_body; }
    // The open rename dialog, if any.
    QDialog* renameDialog() const { return m_dialog; }

private:
    void openRename(const std::string& speaker);

    TranscriptBody m_body;
    std::function<void(double)> m_seek;
    QDialog* m_dialog = nullptr;
};

} // namespace tovrin
