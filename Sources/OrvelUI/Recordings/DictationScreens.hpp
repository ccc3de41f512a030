#pragma once

#include <QWidget>

#include <functional>

#include "OrvelCore/Dictations/DictationAudioPlayer.hpp"
#include "OrvelCore/Dictations/DictationsPage.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Platform/Pasteboard.hpp"
#include "OrvelCore/Platform/Workspace.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelUI/Dictations/VoiceNoteView.hpp"
#include "OrvelUI/Recordings/HomeViews.hpp"

namespace tovrin {

class AudioPeaksStore;
class DictationsView;
class ListTopBar;

// What the recordings window's dictation pages play, copy and show with. The composition
// root owns each of them; they outlive the window.
struct DictationScreenServices {
    MainQueue& mainQueue;
    DictationAudioPlayer& audio;
    Pasteboard& pasteboard;
    Workspace& workspace;
    VoiceNoteView::PlayerFactory makePlayer;
    AudioPeaksStore* peaks = nullptr; // none: the voice note's card shows no waveform
};

// The "My dictations" place: the window's list top bar over the dictation history. The list
// is handed a new page whenever the model's dictations, recordings, search or settings change;
// other changes of the model leave its rows as they are.
class DictationsScreen final : public QWidget {
public:
    DictationsScreen(RecordingsModel& model, const DictationScreenServices& services,
                     std::function<TakenShortcuts()> takenShortcuts, QWidget* parent);
    ~DictationsScreen() override;

    ListTopBar* topBar() const { return m_topBar; }
    DictationsView* list() const { return m_list; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    RecordingsModel& m_model;
    ListTopBar* m_topBar;
    DictationsView* m_list;
    Connection m_modelChanged;
};

// A voice note the window opened: its page follows the record as the model lists it, goes
// back to the lists and asks the model to move it to the Trash.
class VoiceNoteScreen final : public VoiceNoteView {
public:
    VoiceNoteScreen(RecordingsModel& model, const RecordingInfo& note, const DictationScreenServices& services,
                    QWidget* parent);
    ~VoiceNoteScreen() override;

private:
    Connection m_modelChanged;
};

// Sets the window's `dictations` and `voiceNote` pages to the two screens above.
void provideDictationScreens(RecordingsScreens& screens, RecordingsModel& model, DictationScreenServices services);

} // namespace tovrin
