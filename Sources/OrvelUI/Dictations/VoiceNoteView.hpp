#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "OrvelCore/Dictations/VoiceNoteViewModel.hpp"
#include "OrvelCore/Theme/PlayerController.hpp"

class QMenu;

namespace tovrin {

class ReadingText;

class AudioPeaksStore;
class AudioPlayerCard;
class ThemeText;

// A voice note of the user's library: a top bar with the way back, "Copy Text" and the
// More menu, then the title, the date line, the audio card when the audio was kept and the
// dictated text. The window shows it in place of the recording detail view and makes a new
// one for each note it opens.
class VoiceNoteView : public QWidget {
    Q_OBJECT
public:
    // Makes the player of the note's audio file.
    using PlayerFactory = std::function<std::unique_ptr<PlayerController>(const std::filesystem::path& file)>;

    // `peaks` none: the card shows no waveform.
    VoiceNoteView(std::unique_ptr<VoiceNoteViewModel> model, PlayerFactory makePlayer, AudioPeaksStore* peaks,
                  QWidget* parent);
    ~VoiceNoteView() override;

    VoiceNoteViewModel& model() { return *m_model; }
    // The record as the window now holds it: the audio is loaded again when its name changed.
    void setInfo(RecordingInfo info);

    QAbstractButton* backButton() const { return m_back; }
    QAbstractButton* copyButton() const { return m_copy; }
    QAbstractButton* moreButton() const { return m_more; }
    AudioPlayerCard* card() const { return m_card; }
    PlayerController* player() const { return m_player.get(); }
    QString shownText() const;
    QString subtitleText() const;
    // The More menu as it would open now.
    std::unique_ptr<QMenu> moreMenu();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void loadAudio();

    std::unique_ptr<VoiceNoteViewModel> m_model;
    PlayerFactory m_makePlayer;
    AudioPeaksStore* m_peaks;
    std::unique_ptr<PlayerController> m_player;
    std::string m_loadedKey;
    QAbstractButton* m_back;
    QAbstractButton* m_copy;
    QAbstractButton* m_more;
    ThemeText* m_subtitle;
    QWidget* m_cardSlot;
    AudioPlayerCard* m_card = nullptr;
    ReadingText* m_text;
    QString m_shownText;
    Connection m_modelChanged;
};

} // namespace tovrin
