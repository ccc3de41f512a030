#include "OrvelUI/Theme/ThemePalette.hpp"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QStyle>
#include <QWidget>

#include <algorithm>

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

void wearAlertTheme(QMessageBox& box, bool critical) {
    wearTheme(box);
    const QWidget* owner = box.parentWidget() ? box.parentWidget()->window() : nullptr;
    const QIcon icon = owner && !owner->windowIcon().isNull() ? owner->windowIcon() : QApplication::windowIcon();
    if (icon.isNull()) {
        box.setIcon(critical ? QMessageBox::Warning : QMessageBox::NoIcon);
    } else {
        QPixmap picture = icon.pixmap(64);
        if (critical) {
            QPainter painter(&picture);
            const QIcon warning = box.style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, &box);
            const int side = picture.width() * 3 / 8;
            warning.paint(&painter, QRect(picture.width() - side, picture.height() - side, side, side));
        }
        box.setIconPixmap(picture);
    }
    if (auto* question = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) question->setFont(themeFont(Theme::heading));
    if (auto* details = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        details->setFont(themeFont(Theme::body));
    // A box fits its text otherwise, and a title longer than a short line was cut in its
    // middle ("Abo… rin", "Move “Week… o the Trash?").
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int wide = std::max(360, QFontMetrics(box.font()).horizontalAdvance(box.windowTitle()) + 200);
        grid->addItem(new QSpacerItem(wide, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
}

std::optional<std::filesystem::path> askForSaveFile(QWidget* parent, const std::string& suggestedName) {
    QFileDialog dialog(parent, QString(), qtText(suggestedName));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    wearTheme(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

} // namespace tovrin
