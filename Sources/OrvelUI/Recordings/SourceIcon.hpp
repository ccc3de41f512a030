#pragma once

#include <QImage>
#include <QWidget>

#include <optional>
#include <string>

namespace tovrin {

class Workspace;

// The icon of the application known by `bundleID`, asked of `workspace` once and then served
// from a table kept for the life of the process. None without an identity, without a
// workspace, or when the workspace has no icon for it; a miss is not kept, so the next call
// asks again (the application may have been installed since). Main thread only.
std::optional<QImage> appIcon(Workspace* workspace, const std::optional<std::string>& bundleID);

// Empties that table, so each identity is asked of the workspace again.
void forgetAppIcons();

// The square that stands for the application a recording was made in: its icon when it has
// one, else a tile with a symbol ("text.bubble" for a voice note, "mic" for audio, else
// "doc.text"). The icon is looked up at every paint, so a tile drawn while the application
// was missing becomes its icon once the application is installed.
class SourceIcon final : public QWidget {
public:
    SourceIcon(std::optional<std::string> bundleID, int size, bool audio, bool voiceNote, Workspace* workspace,
               QWidget* parent = nullptr);

    // The symbol of the tile drawn when no icon is.
    static const char* tileSymbol(bool audio, bool voiceNote);

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<std::string> m_bundleID;
    int m_size;
    bool m_audio;
    bool m_voiceNote;
    Workspace* m_workspace;
};

} // namespace tovrin
