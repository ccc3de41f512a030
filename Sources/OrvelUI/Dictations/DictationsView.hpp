#pragma once

#include <QScrollArea>
#include <QWidget>

#include <memory>
#include <vector>

#include "OrvelCore/Dictations/DictationAudioPlayer.hpp"
#include "OrvelCore/Dictations/DictationsPage.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Platform/Pasteboard.hpp"

class QVBoxLayout;

namespace tovrin {

class DictationRowView;
class PageStack;

// The "My dictations" page: the title, then the history by day, newest first, filtered by
// the window's search, or the reason nothing is listed. It keeps no state of its own: the
// window hands it a new page whenever its search or list changes, and the rows start anew.
// The window puts its list top bar above it.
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    // Makes the rows that scrolled into view, and those one screen further down.
    void revealVisibleRows();

    std::shared_ptr<DictationsPage> m_page;
    DictationAudioPlayer& m_audio;
    Pasteboard& m_pasteboard;
    MainQueue& m_mainQueue;
    QScrollArea* m_scroll;
    PageStack* m_content = nullptr;
    QStringList m_dayHeaders;
};

} // namespace tovrin
