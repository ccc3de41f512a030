#include "OrvelUI/Account/AccountSettingsView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "OrvelCore/Account/AccountSettingsPane.hpp"
#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Foundation/AlertPresenter.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Account/AccountSignInButtonsView.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

// A text in a theme font and colour, shown as written and recoloured with the appearance.
class PaneText : public ThemeText {
public:
    PaneText(const std::string& text, FontStyle font, DynamicColor color, QWidget* parent)
        : ThemeText(qtText(text), font, color, parent, Qt::PlainText) {}
};

// A titled group: the title over a bordered surface holding the content.
class Group : public QWidget {
public:
    Group(const std::string& title, QWidget* content, QWidget* parent)
        : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        layout->addWidget(new PaneText(localized(title), Theme::subheading, Theme::ink, this));
        auto* card = new BorderedCard(this);
        auto* inner = new QVBoxLayout(card);
        inner->setContentsMargins(14, 12, 14, 12);
        inner->addWidget(content);
        layout->addWidget(card);
    }
};

} // namespace

AccountSettingsView::AccountSettingsView(AccountStore& account, AlertPresenter* alerts, QWidget* parent)
    : QWidget(parent)
    , m_account(account)
    , m_alerts(alerts) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_observation = m_account.changed.connect([this] { rebuild(); });
    rebuild();
}

void AccountSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_account.refresh();
}

void AccountSettingsView::confirmSignOut() {
    if (!m_alerts) return;
    const auto answer = m_alerts->present({.title = localized("Sign out of Tovrin?"),
                                           .text = localized("Your recordings stay on this computer. Sign in again "
                                                             "to use Tovrin."),
                                           .buttons = {localized("Sign Out"), localized("Cancel")}});
    if (answer == 0) m_account.signOut();
}

void AccountSettingsView::rebuild() {
    const auto pane = AccountSettingsPane::of(m_account, interfaceLocale());
    // The old content may be running the click that changed the store: it goes once that ends.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The account, or the way to sign in.
    QWidget* accountContent = nullptr;
    if (pane.user) {
        accountContent = new QWidget(m_content);
        auto* row = new QHBoxLayout(accountContent);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(new Avatar(pane.user->name, 36, accountContent));
        auto* names = new QVBoxLayout;
        names->setSpacing(3);
        names->addWidget(new PaneText(pane.user->name, Theme::label, Theme::ink, accountContent));
        auto* email = new PaneText(pane.user->email, Theme::caption, Theme::secondaryInk, accountContent);
        email->setText(email->fontMetrics().elidedText(email->text(), Qt::ElideMiddle, 260));
        names->addWidget(email);
        row->addLayout(names, 1);
        auto* signOut =
            new QuietButton(localizedText("Sign Out"), QuietButton::Border::bordered, Theme::ink, accountContent);
        connect(signOut, &QAbstractButton::clicked, this, [this] { confirmSignOut(); });
        row->addWidget(signOut, 0, Qt::AlignVCenter);
    } else {
        accountContent = new AccountSignInButtonsView(m_account, false, m_content);
    }
    column->addWidget(new Group("Tovrin account", accountContent, m_content));

    if (pane.error) {
        column->addSpacing(12);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* text = new PaneText(pane.error->text, Theme::caption, Theme::accent, m_content);
        text->setWordWrap(true);
        row->addWidget(text, 1, Qt::AlignVCenter);
        if (pane.error->retries) {
            auto* retry = new QuietButton(localizedText("Try Again"), QuietButton::Border::bordered, Theme::ink,
                                          m_content);
            retry->setEnabled(pane.error->retryEnabled);
            connect(retry, &QAbstractButton::clicked, this, [this] { m_account.refresh(); });
            row->addWidget(retry, 0, Qt::AlignVCenter);
        }
        column->addLayout(row);
    }

    column->addSpacing(12);
    auto* ai = new QWidget(m_content);
    auto* aiColumn = new QVBoxLayout(ai);
    aiColumn->setContentsMargins(0, 0, 0, 0);
    aiColumn->setSpacing(8);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(10);
    statusRow->addWidget(new PaneText(localized("Tovrin AI"), Theme::label, Theme::ink, ai));
    statusRow->addStretch(1);
    statusRow->addWidget(new PaneText(pane.status, Theme::caption, Theme::secondaryInk, ai));
    aiColumn->addLayout(statusRow);
    if (pane.todaysRequests) {
        aiColumn->addWidget(new Hairline(ai));
        auto* requests = new QHBoxLayout;
        requests->addWidget(new PaneText(localized("Today's requests"), Theme::body, Theme::ink, ai));
        requests->addStretch(1);
        auto* count = new PaneText(*pane.todaysRequests, Theme::body, Theme::ink, ai);
        count->setFont(themeFont(13, FontStyle::Weight::regular, FontStyle::Design::monospaced)); // digits line up
        requests->addWidget(count);
        aiColumn->addLayout(requests);
        if (pane.limitMessage) {
            auto* limit = new PaneText(*pane.limitMessage, Theme::caption, Theme::secondaryInk, ai);
            limit->setWordWrap(true);
            aiColumn->addWidget(limit);
        }
    }
    column->addWidget(new Group("Included AI", ai, m_content));

    column->addSpacing(16);
    auto* cloud = new PaneText(localized("AI processes request text and visual context in the cloud."), Theme::caption,
                               Theme::secondaryInk, m_content);
    cloud->setWordWrap(true);
    column->addWidget(cloud);
    m_layout->addWidget(m_content);
    m_content->show();
}

} // namespace tovrin
