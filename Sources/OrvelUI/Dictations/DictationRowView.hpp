#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <memory>
#include <vector>

#include "OrvelCore/Dictations/DictationRowModel.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"

namespace tovrin {

class DictationPreview;

// A quiet bordered circle holding a symbol: the play and pause button of a row.
class SymbolQuietButton : public ThemedButton {
    Q_OBJECT
public:
    SymbolQuietButton(const QString& symbol, double symbolSize, QWidget* parent);
    void setSymbol(const QString& symbol);
    const QString& symbol() const { return m_symbol; }
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_symbolSize;
};

// A text button drawn like a link.
class LinkButton : public ThemedButton {
    Q_OBJECT
public:
    LinkButton(const QString& text, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One dictation of the "My dictations" list: the kind icon, the clamped text with its
// "Show more" link, where the words went, the quiet buttons that show on hover, the time
// and the context menu. It draws its model and forwards input to it.
class DictationRowView : public QWidget {
    Q_OBJECT
public:
    DictationRowView(std::unique_ptr<DictationRowModel> model, QWidget* parent);
    ~DictationRowView() override;

    DictationRowModel& model() { return *m_model; }
    QAbstractButton* playButton() const { return m_play; }
    QAbstractButton* openButton() const { return m_open; }
    QAbstractButton* copyButton() const { return m_copy; }
    QAbstractButton* expandButton() const { return m_expand; }
    DictationPreview* preview() const { return m_preview; }
    QWidget* actions() const { return m_actions; }
    // The row's buttons that show now, in the order Tab takes them.
    std::vector<QAbstractButton*> shownButtons() const;

    // Whether this is the list's current row, and whether the keyboard is in the list: the
    // current row is drawn filled, wears the ring while the list holds the focus, and its
    // buttons are Tab stops while the keyboard is on it.
    void setCurrent(bool current, bool keyboardInList);
    bool isCurrent() const { return m_current; }
    // The row's menu at `at` (global coordinates); what is chosen is done once it closes.
    void openMenu(const QPoint& at);

    // About how tall the row of `entry` is at `width`, from the entry alone: neither its
    // model nor its widgets are made. `characters` is `estimatedCharacters(entry)`, counted
    // once for every width asked.
    static int estimatedCharacters(const DictationHistory::Entry& entry);
    static int estimatedHeight(const DictationHistory::Entry& entry, int characters, int width);

    // How far the hover fill reaches beyond the list column on each side.
    static constexpr int overhang = 8;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refresh();

    std::unique_ptr<DictationRowModel> m_model;
    DictationPreview* m_preview;
    ThemeText* m_kept;
    LinkButton* m_expand;
    QWidget* m_actions;
    SymbolQuietButton* m_play = nullptr;
    QuietButton* m_open = nullptr;
    QuietButton* m_copy;
    Connection m_modelChanged;
    bool m_current = false;
};

} // namespace tovrin
