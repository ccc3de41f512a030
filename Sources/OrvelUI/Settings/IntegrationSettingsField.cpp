#include "OrvelUI/Settings/IntegrationSettingsField.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Platform/Workspace.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

SettingsField::SettingsField(const QString& text, const QString& prompt, std::optional<int> width, QWidget* parent)
    : QLineEdit(text, parent) {
    setFrame(false);
    setPlaceholderText(prompt);
    setFont(themeFont(Theme::body));
    setTextMargins(10, 0, 10, 0);
    setFixedHeight(28);
    m_width = width;
    if (width) {
        setFixedWidth(*width);
    } else {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    setAttribute(Qt::WA_MacShowFocusRect, false);
    recolour();
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] { recolour(); });
}

SettingsField* SettingsField::secure(const QString& text, const QString& prompt, std::optional<int> width,
                                     QWidget* parent) {
    auto* field = new SettingsField(text, prompt, width, parent);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

void SettingsField::yieldDownTo(int minimum) {
    if (!m_width) return;
    setMinimumWidth(std::min(minimum, *m_width));
    setMaximumWidth(*m_width);
}

QSize SettingsField::sizeHint() const {
    const QSize natural = QLineEdit::sizeHint();
    return m_width ? QSize(*m_width, natural.height()) : natural;
}

void SettingsField::recolour() {
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, themeColor(Theme::ink));
    colours.setColor(QPalette::PlaceholderText, themeColor(Theme::secondaryInk));
    setPalette(colours);
    update();
}

void SettingsField::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The outline lies inside the edge: half a point in from each side.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(themeColor(Theme::strongBorder), 1));
        painter.setBrush(themeColor(Theme::page));
        painter.drawRoundedRect(shape, 7, 7);
    }
    QLineEdit::paintEvent(event);
}

TokenLink::TokenLink(std::string url, const std::string& service, Workspace* workspace, QWidget* parent)
    : QuietButton(localizedText("Get a Token"), Border::bordered, Theme::ink, parent) {
    setAccessibleName(qtText(localizedFormat("Get a Token for %@", {service})));
    setToolTip(localizedText("Opens the page where you make one"));
    connect(this, &QAbstractButton::clicked, this, [url = std::move(url), workspace] {
        if (workspace) workspace->openURL(url);
    });
}

void nameTokenControls(QWidget& field, QAbstractButton& connectButton, const std::string& service, bool checking) {
    field.setAccessibleName(qtText(localizedFormat("%@ API key", {service})));
    // While the key is being checked the button says so, and so does its name.
    if (!checking) connectButton.setAccessibleName(qtText(localizedFormat("Connect %@", {service})));
}

QWidget* formLabel(const std::string& key, QWidget* parent, int width) {
    auto* label = new ThemeText(localizedText(key), Theme::body, Theme::secondaryInk, parent);
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace tovrin
