#include "OrvelUI/Settings/NotionFieldsSheetView.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Settings/IntegrationSettingsField.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/PillControls.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

NotionFieldsSheetView::NotionFieldsSheetView(NotionClient::Database database, NotionSettings settings,
                                             std::function<void(const NotionSettings&)> save, QWidget* parent)
    : QDialog(parent) {
    m_sheet = std::make_unique<NotionFieldsSheet>(std::move(database), std::move(save), std::move(settings),
                                                  [this] { done(0); });
    setModal(true);
    setFixedSize(440, 320);
    setWindowTitle(qtText(m_sheet->database().name));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->addWidget(new ThemeText(qtText(m_sheet->database().name), Theme::sectionTitle, Theme::ink, this, Qt::PlainText));
    column->addWidget(new ThemeText(localizedText("What each new page gets"), Theme::caption, Theme::secondaryInk, this));
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_rows);
    column->addStretch(1);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    bar->addStretch(1);
    auto* cancel = new QuietButton(localizedText("Cancel"), QuietButton::Border::bordered, Theme::ink, this);
    connect(cancel, &QAbstractButton::clicked, this, [this] { m_sheet->cancel(); });
    bar->addWidget(cancel);
    m_save = new PrimaryButton(localizedText("Save"), this);
    connect(m_save, &QAbstractButton::clicked, this, [this] { m_sheet->saveAndClose(); });
    bar->addWidget(m_save);
    column->addLayout(bar);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] { update(); });
    rebuild();
    // The sheet is there to choose the fields: it opens on the first of them, not on Cancel.
    if (auto* first = m_content->findChild<PillMenu*>()) first->setFocus(Qt::OtherFocusReason);
}

void NotionFieldsSheetView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(Theme::page));
}

void NotionFieldsSheetView::rebuild() {
    // The menu that has the keyboard goes with the old rows: the keyboard then stays on the
    // one that sets the same field, instead of falling to Cancel.
    QString focusedField;
    if (auto* focused = qobject_cast<PillMenu*>(QApplication::focusWidget());
        focused && m_content && m_content->isAncestorOf(focused))
        focusedField = focused->accessibleName();
    if (m_content) {
        m_rows->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto* rows = new QVBoxLayout(m_content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(14);
    NotionFieldsSheet& sheet = *m_sheet;
    const auto changeThen = [this](std::function<void()> change) {
        return [this, change = std::move(change)] {
            change();
            // The menu that ran this is still open: the rows are made anew once it closes.
            QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        };
    };
    const auto row = [&](const std::string& label, std::vector<QWidget*> controls) {
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        line->addWidget(formLabel(label, m_content, 96));
        // The first menu chooses the property the row's label names, and is heard by that label
        // with its choice as the value; one heard by its choice alone ("None") says nothing.
        static_cast<PillMenu*>(controls.front())->nameAsChoice(localizedText(label));
        auto* menus = new QHBoxLayout;
        menus->setSpacing(8);
        for (auto* control : controls) menus->addWidget(control);
        line->addLayout(menus);
        line->addStretch(1);
        rows->addLayout(line);
    };
    const auto propertyMenu = [&](const std::string& title, std::vector<std::string> types, bool offersNone,
                                  std::function<void(const std::optional<NotionClient::Property>&)> choose) {
        return new PillMenu(PillMenu::AsWritten{qtText(title)},
                            [this, types, offersNone, choose, changeThen](QMenu& items) {
                                if (offersNone) items.addAction(localizedText("None"), changeThen([choose] { choose(std::nullopt); }));
                                for (const auto& property : m_sheet->properties(types))
                                    items.addAction(qtText(property.name), changeThen([choose, property] { choose(property); }));
                            },
                            m_content);
    };
    row("Title", {propertyMenu(sheet.titleMenuTitle(), {"title"}, false, [this](const auto& p) {
            if (p) m_sheet->chooseTitle(p->name);
        })});
    row("Description", {propertyMenu(sheet.descriptionMenuTitle(), {"rich_text"}, true, [this](const auto& p) {
            m_sheet->chooseDescription(p ? std::optional(p->name) : std::nullopt);
        })});
    std::vector<QWidget*> status{propertyMenu(sheet.statusMenuTitle(), {"status", "select"}, true,
                                              [this](const auto& p) { m_sheet->chooseStatus(p); })};
    if (!sheet.statusValues().empty()) {
        status.push_back(new PillMenu(PillMenu::AsWritten{qtText(sheet.statusValueMenuTitle())},
                                      [this, changeThen](QMenu& items) {
                                          for (const auto& value : m_sheet->statusValues())
                                              items.addAction(qtText(value), changeThen([this, value] { m_sheet->chooseStatusValue(value); }));
                                      },
                                      m_content));
        static_cast<PillMenu*>(status.back())->nameAsChoice(localizedText("Status for new pages"));
    }
    row("Status", status);
    auto* link = propertyMenu(sheet.linkMenuTitle(), {"url"}, true, [this](const auto& p) {
        m_sheet->chooseLink(p ? std::optional(p->name) : std::nullopt);
    });
    link->setToolTip(localizedText("A URL property gets the link that opens the recording at that moment"));
    row("Link", {link});
    m_rows->addWidget(m_content);
    m_content->show();
    m_save->setEnabled(sheet.canSave());
    // The rows are made after Cancel and Save, and again on each choice: Tab still goes down
    // the fields first, then to the buttons under them.
    KeyboardFocus::arrangeTabOrder(*this);
    if (!focusedField.isEmpty())
        for (auto* menu : m_content->findChildren<PillMenu*>())
            if (menu->accessibleName() == focusedField) {
                menu->setFocus(Qt::OtherFocusReason);
                break;
            }
}

} // namespace tovrin
