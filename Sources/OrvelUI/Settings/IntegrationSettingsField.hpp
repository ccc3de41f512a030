#pragma once

#include <QLineEdit>
#include <QWidget>
#include <optional>
#include <string>

#include "OrvelUI/Theme/ThemeControls.hpp"

namespace tovrin {

class Workspace;

// The single-line field of the integration views: no platform bezel, 13-point text with
// 10 points of margin, 28 high, on the page colour inside a one-point outline with corners
// of 7. A fixed width when given, else as wide as it is offered.
class SettingsField : public QLineEdit {
    Q_OBJECT
public:
    SettingsField(const QString& text, const QString& prompt, std::optional<int> width, QWidget* parent);
    // A field whose text is not shown.
    static SettingsField* secure(const QString& text, const QString& prompt, std::optional<int> width,
                                 QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void recolour();
};

// "Get a Token": opens the service's page where tokens are made in the default browser.
class TokenLink : public QuietButton {
    Q_OBJECT
public:
    TokenLink(std::string url, Workspace* workspace, QWidget* parent);
};

// The 108-point, right-aligned label of a form row.
QWidget* formLabel(const std::string& key, QWidget* parent, int width = 108);

} // namespace tovrin
