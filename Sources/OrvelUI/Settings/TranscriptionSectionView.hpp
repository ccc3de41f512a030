#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Settings/TranscriptionSection.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"

class QVBoxLayout;

namespace tovrin {

class AlertPresenter;
class AnchoredPopover;
class LanguageChecklist;
class ModelLoadStatus;
class PillLabel;
class SettingsStore;
class ShortcutStatus;
class Workspace;
struct KeyCombo;

// What the Dictation page edits and calls.
struct TranscriptionPageServices {
    SettingsStore& store;
    ShortcutStatus& status;
    std::function<bool(const KeyCombo&)> trialGrab;
    std::shared_ptr<bool> dictationKeySaved;
    ModelLoadStatus* loading = nullptr; // none: no model change is ever shown
    AlertPresenter* alerts = nullptr;   // none: kept audio and the history are never deleted from here
    Workspace* workspace = nullptr;     // opens the dictionary
    TranscriptionSection::Places places;
    std::vector<TranscriptionModel> catalogue;
    std::function<bool(const TranscriptionModel&)> isCached; // none: every model counts as present
    std::vector<std::string> preferredCodes;                 // the desktop's languages
    std::function<void()> audioRemoved;                      // kept audio was deleted: lists refresh
};

// The "Languages you speak" control: a pill with the chosen languages that opens their
// checklist in a popover above it, from a click, Space or Return.
class SpokenLanguagesButton : public ThemedButton {
    Q_OBJECT
public:
    SpokenLanguagesButton(SettingsStore& store, std::vector<std::string> preferredCodes, QWidget* parent);
    bool isOpen() const;
    void setOpen(bool open);
    // Follows the stored list while the popover stays open.
    void refresh();
    LanguageChecklist* checklist() const { return m_checklist; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeList();
    std::vector<std::string> ticked() const;

    SettingsStore& m_store;
    std::vector<std::string> m_preferred;
    PillLabel* m_label = nullptr;
    QPointer<AnchoredPopover> m_popover;
    LanguageChecklist* m_checklist = nullptr;
    QWidget* m_footer = nullptr;
};

// The Dictation page: "While dictating", "Transcription" and "Text". It follows the settings
// and the model's load state itself.
class TranscriptionSectionView : public QWidget {
    Q_OBJECT
public:
    TranscriptionSectionView(TranscriptionPageServices services, QWidget* parent);
    ~TranscriptionSectionView() override;

    // The question after a narrower "Keep audio" choice, as it will be asked (for tests).
    void chooseAudio(TranscriptionSection::AudioChoice choice);
    void chooseHistory(HistoryRetention retention);

private:
    void rebuild();
    QWidget* modelRows();
    void refreshModelRows();

    TranscriptionPageServices m_services;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_modelRows = nullptr;
    QVBoxLayout* m_modelSlot = nullptr;
    SpokenLanguagesButton* m_spoken = nullptr;
    Connection m_settingsChanges;
    Connection m_loadChanges;
};

} // namespace tovrin
