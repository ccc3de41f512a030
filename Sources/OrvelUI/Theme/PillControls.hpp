#pragma once

#include <QMenu>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Theme/ChecklistCursor.hpp"
#include "OrvelCore/Theme/LanguageChecklistItems.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"

class QAbstractButton;
class QCheckBox;
class QVBoxLayout;

namespace tovrin {

enum class ControlSize { regular, large };

// The pill button of the settings and first-run windows: filled ink when primary, else an
// outlined capsule with a pressed fill; 36 high with 22 margins when large, else 28 and 12.
class PillButton : public ThemedButton {
    Q_OBJECT
public:
    PillButton(const std::string& title, bool primary, ControlSize size, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_primary;
    ControlSize m_size;
};

// A label that looks like a pill button, with an optional chevron.
class PillLabel : public QWidget {
    Q_OBJECT
public:
    PillLabel(const std::string& title, bool chevron, QWidget* parent);
    QSize sizeHint() const override;
    static void paint(QPainter& painter, const QRectF& bounds, const QString& title, bool chevron);
    static QSize sizeFor(const QString& title, bool chevron);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    bool m_chevron;
};

// A pull-down menu shown as a pill label with a chevron; it keeps its own size. Most choose a
// value and show it as their title; some offer actions under a fixed title ("Add").
class PillMenu : public ThemedButton {
    Q_OBJECT
public:
    enum class Purpose { choosesValue, offersActions };
    // `title` is a key of the string tables, shown in the interface's language.
    PillMenu(const std::string& title, std::function<void(QMenu& menu)> content, QWidget* parent,
             Purpose purpose = Purpose::choosesValue);
    // A title shown as it is written: a name that comes from elsewhere (a Notion property, a
    // project, a team), which no string table may turn into a word of the interface, or a
    // text the caller has put in the interface's language already.
    struct AsWritten {
        QString text;
    };
    PillMenu(AsWritten title, std::function<void(QMenu& menu)> content, QWidget* parent,
             Purpose purpose = Purpose::choosesValue);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The menu as its content builds it now.
    std::unique_ptr<QMenu> buildMenu() const;
    // A menu that chooses the value of a setting: a screen reader hears it as a drop-down
    // called by what it sets (`name`, a row's label) and holding its title as the value.
    void nameAsChoice(const QString& name);
    const QString& title() const { return m_title; }
    Purpose purpose() const { return m_purpose; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    std::function<void(QMenu& menu)> m_content;
    Purpose m_purpose;
};

// A settings row: its label and optional explanation, at least 16 points of room, then
// the control at the trailing end. A menu there that chooses a value is named by the label.
class PillRow : public QWidget {
    Q_OBJECT
public:
    PillRow(const std::string& label, std::optional<std::string> detail, QWidget* control, QWidget* parent);
};

// The scrolling checklist of spoken languages, 240 × 340, with its "More Languages" group
// (collapsed whenever it is made). A click asks `toggle` for that code; the ticks change
// only through `setTicked`. The list is one stop of the keyboard: Up, Down, Home, End and the
// page keys move its current row (a language or the group), Space and Return tick it or open
// the group; a screen reader hears a list of check boxes named by their languages.
class LanguageChecklist : public QScrollArea {
    Q_OBJECT
public:
    LanguageChecklist(std::vector<std::string> ticked, std::function<void(const std::string& code)> toggle,
                      QWidget* footer, LanguageMenu menu, QWidget* parent);
    void setTicked(std::vector<std::string> ticked);
    bool showsMore() const { return m_showsMore; }
    void setShowsMore(bool showsMore);
    // The language rows shown now, in order.
    std::vector<QCheckBox*> rows() const;
    // Every row the keyboard stops on, in order: the languages and the group.
    const std::vector<QAbstractButton*>& keyboardRows() const { return m_keyboardRows; }
    // The keyboard's row; none in an empty list.
    QAbstractButton* currentRow() const;
    // Whether `row` wears the keyboard's ring: it is current and the keyboard is on the list.
    bool ringsRow(const QWidget* row) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void rebuild();
    void rowsChanged();
    // Scrolls the current row into view and tells a screen reader the keyboard is on it.
    void showCurrent();

    std::vector<std::string> m_ticked;
    std::function<void(const std::string&)> m_toggle;
    QWidget* m_footer;
    LanguageMenu m_menu;
    bool m_showsMore = false;
    QWidget* m_content;
    QVBoxLayout* m_column;
    std::vector<QAbstractButton*> m_keyboardRows;
    ChecklistCursor m_cursor;
};

} // namespace tovrin
