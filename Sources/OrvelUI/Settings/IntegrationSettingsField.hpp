#pragma once

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QWidget>
#include <optional>
#include <string>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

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

    // Keeps the given width while the row has room and narrows down to `minimum` when it has
    // not, before the texts beside it do.
    void yieldDownTo(int minimum);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void recolour();
    std::optional<int> m_width;
};

// "Get a Token": opens the service's page where tokens are made in the default browser. A
// screen reader hears which service's ("Get a Token for Asana"), as the page has several.
class TokenLink : public QuietButton {
    Q_OBJECT
public:
    TokenLink(std::string url, const std::string& service, Workspace* workspace, QWidget* parent);
};

// What a screen reader hears for a service's key field and its Connect button: the service's
// name with each, since the integrations page holds one of each per service.
void nameTokenControls(QWidget& field, QAbstractButton& connectButton, const std::string& service,
                       bool checking);

// The way to connect a service with a token, into `layout`: a secure field, the Connect button
// (enabled while `rows` can connect; Return or a click connects) and the link to the page that
// makes tokens. `Rows` offers key, setKey, connectTitle, canPressConnect and connect.
template <class Rows>
void addTokenConnection(Rows& rows, QHBoxLayout* layout, QWidget* control, const QString& prompt,
                        const QString& objectName, const std::string& service, std::string tokenPage,
                        Workspace* workspace) {
    auto* field = SettingsField::secure(qtText(rows.key()), prompt, 150, control);
    // Longer button titles in some languages leave the row tight: the field narrows first.
    field->yieldDownTo(80);
    field->setObjectName(objectName);
    auto* connectButton =
        new QuietButton(localizedText(rows.connectTitle()), QuietButton::Border::bordered, Theme::ink, control);
    connectButton->setEnabled(rows.canPressConnect());
    nameTokenControls(*field, *connectButton, service, rows.connectTitle() != localized("Connect"));
    QObject::connect(field, &QLineEdit::textEdited, connectButton, [&rows, connectButton](const QString& text) {
        rows.setKey(text.toStdString());
        connectButton->setEnabled(rows.canPressConnect());
    });
    QObject::connect(field, &QLineEdit::returnPressed, control, [&rows] { rows.connect(); });
    QObject::connect(connectButton, &QAbstractButton::clicked, control, [&rows] { rows.connect(); });
    layout->addWidget(field);
    layout->addWidget(connectButton);
    layout->addWidget(new TokenLink(std::move(tokenPage), service, workspace, control));
}

// The 108-point, right-aligned label of a form row.
QWidget* formLabel(const std::string& key, QWidget* parent, int width = 108);

} // namespace tovrin
