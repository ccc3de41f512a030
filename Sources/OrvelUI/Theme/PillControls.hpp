#pragma once

#include <QMenu>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Theme/LanguageChecklistItems.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"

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

// A pull-down menu shown as a pill label with a chevron; it keeps its own size.
class PillMenu : public ThemedButton {
    Q_OBJECT
public:
    PillMenu(const std::string& title, std::function<void(QMenu& menu)> content, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The menu as its content builds it now.
    std::unique_ptr<QMenu> buildMenu() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    std::function<void(QMenu& menu)> m_content;
};

// A settings row: its label and optional explanation, at least 16 points of room, then
// the control at the trailing end.
class PillRow : public QWidget {
    Q_OBJECT
public:
    PillRow(const std::string& label, std::optional<std::string> detail, QWidget* control, QWidget* parent);
};

// The scrolling checklist of spoken languages, 240 × 340, with its "More Languages" group
// (collapsed whenever it is made). A click asks `toggle` for that code; the ticks change
// only through `setTicked`.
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

private:
    void rebuild();

    std::vector<std::string> m_ticked;
    std::function<void(const std::string&)> m_toggle;
    QWidget* m_footer;
    LanguageMenu m_menu;
    bool m_showsMore = false;
    QWidget* m_content;
    QVBoxLayout* m_column;
};

} // namespace tovrin
