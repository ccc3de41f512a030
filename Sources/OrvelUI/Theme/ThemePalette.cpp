#include "OrvelUI/Theme/ThemePalette.hpp"

#include <QFileDialog>
#include <QWidget>

#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

QPalette themePalette() {
    QPalette palette;
    const QColor ink = themeColor(Theme::ink);
    const QColor faint = themeColor(Theme::tertiaryInk);
    palette.setColor(QPalette::Window, themeColor(Theme::page));
    palette.setColor(QPalette::Base, themeColor(Theme::surface));
    palette.setColor(QPalette::Button, themeColor(Theme::surface));
    palette.setColor(QPalette::Highlight, themeColor(Theme::selectedFill));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        palette.setColor(role, ink);
    palette.setColor(QPalette::PlaceholderText, themeColor(Theme::secondaryInk));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, faint);
    palette.setColor(QPalette::Light, themeColor(Theme::surface));
    palette.setColor(QPalette::Midlight, themeColor(Theme::hairline));
    palette.setColor(QPalette::Mid, themeColor(Theme::border));
    palette.setColor(QPalette::Dark, themeColor(Theme::strongBorder));
    palette.setColor(QPalette::Shadow, themeColor(Theme::strongBorder));
    return palette;
}

QPalette themeMenuPalette() {
    QPalette palette = themePalette();
    palette.setColor(QPalette::Highlight, themeColor(Theme::menuHighlight));
    return palette;
}

void wearTheme(QWidget& window) {
    window.setPalette(themePalette());
    QObject::connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, &window,
                     [&window] { window.setPalette(themePalette()); });
}

std::optional<std::filesystem::path> askForSaveFile(QWidget* parent, const std::string& suggestedName) {
    QFileDialog dialog(parent, QString(), qtText(suggestedName));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    wearTheme(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

} // namespace tovrin
