#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Notes/NoteTemplate.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"

class QMenu;

namespace tovrin {

// The notice over notes written before notes had topics, with "Regenerate Notes".
class OlderNotesView final : public QWidget {
public:
    explicit OlderNotesView(std::function<void()> regenerate, QWidget* parent = nullptr);
};

// The small menu under the notes naming their template; a pick asks for the notes again.
class TemplatePickerButton final : public ThemedButton {
public:
    TemplatePickerButton(std::optional<NoteTemplate::ID> current, std::optional<std::string> chosen,
                         NoteTemplates templates, std::function<void(std::optional<std::string>)> pick,
                         QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The menu as it opens now.
    std::unique_ptr<QMenu> buildMenu();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    std::optional<std::string> m_chosen;
    NoteTemplates m_templates;
    std::function<void(std::optional<std::string>)> m_pick;
};

// The 16-point box of a task row while tasks are picked to send together.
class PickBox final : public QWidget {
public:
    explicit PickBox(bool picked, QWidget* parent = nullptr);
    void setPicked(bool picked);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_picked;
};

} // namespace tovrin
