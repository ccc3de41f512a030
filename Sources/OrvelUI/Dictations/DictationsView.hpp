#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OrvelCore/Dictations/DictationAudioPlayer.hpp"
#include "OrvelCore/Dictations/DictationsPage.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Platform/Pasteboard.hpp"
#include "OrvelCore/Theme/ListCursor.hpp"

class QAbstractButton;
class QKeyEvent;
class QVBoxLayout;

namespace tovrin {

class DictationRowView;
class PageStack;

// The "My dictations" page: the title, then the history by day, newest first, filtered by
// the window's search, or the reason nothing is listed. It keeps no state of its own: the
// window hands it a new page whenever its search or list changes, and the rows start anew.
// The window puts its list top bar above it. The rows are one stop of the keyboard: Up, Down,
// Home, End and the page keys move the current row, Return opens a voice note (and copies a
// dictation), Space plays its audio, the menu key opens its menu, and Tab goes on to the
// current row's buttons before it leaves the list.
class DictationsView : public QWidget {
    Q_OBJECT
public:
    DictationsView(DictationsPage page, DictationAudioPlayer& audio, Pasteboard& pasteboard, MainQueue& mainQueue,
                   QWidget* parent);
    ~DictationsView() override;

    void setPage(DictationsPage page);
    const DictationsPage& page() const { return *m_page; }

    QScrollArea* scrollArea() const { return m_scroll; }
    std::vector<DictationRowView*> rows() const;
    // The texts of the day headers, top to bottom, made or not.
    const QStringList& dayHeaders() const { return m_dayHeaders; }
    // The empty state's message and hint as shown; empty while rows are listed.
    QStringList emptyTexts() const;
    // The widget that holds the keyboard for the rows; the keyboard's row, none when empty.
    QWidget* list() const;
    std::optional<std::size_t> currentIndex() const { return m_cursor.current(); }
    // The keyboard on the row of the voice note `voiceNoteID`, current and in view, as Back
    // from its page brings it; false when no row is that note's.
    bool takeKeyboardAt(const std::string& voiceNoteID);
    // The row of listed place `index`, made (and scrolled to) now.
    DictationRowView* showRow(std::size_t index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    // Makes the rows that scrolled into view, and those one screen further down.
    void revealVisibleRows();
    DictationRowView* rowAt(std::size_t index) const;
    // Draws every made row as current or not, and tells the current one whether the keyboard
    // is in the list.
    void markCurrent();
    bool keyboardInList() const;
    bool listKey(QKeyEvent* event);
    // Tab and Shift+Tab among the current row's buttons; false when they leave the list.
    bool rowTab(QAbstractButton* button, bool forward);
    void leaveList(bool forward);

    std::shared_ptr<DictationsPage> m_page;
    DictationAudioPlayer& m_audio;
    Pasteboard& m_pasteboard;
    MainQueue& m_mainQueue;
    QScrollArea* m_scroll;
    PageStack* m_content = nullptr;
    QStringList m_dayHeaders;
    QMetaObject::Connection m_focusWatch;
    // Each listed place's run of the stack and place in it, in the order shown.
    std::vector<std::pair<std::size_t, std::size_t>> m_places;
    std::vector<QPointer<QWidget>> m_made; // by listed place, once made
    std::vector<std::optional<std::string>> m_voiceNotes; // by listed place: the voice note it opens
    ListCursor m_cursor;
};

} // namespace tovrin
