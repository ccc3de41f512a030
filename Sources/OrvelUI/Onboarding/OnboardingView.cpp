#include "OrvelUI/Onboarding/OnboardingView.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "OrvelCore/Account/AccountSettingsPane.hpp"
#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Onboarding/SpokenLanguageChoices.hpp"
#include "OrvelCore/Recording/ShortcutStatus.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Account/AccountSignInButtonsView.hpp"
#include "OrvelUI/Settings/ShortcutsGroup.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "OrvelUI/Theme/BrandMarkViews.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ModelStatusLine.hpp"
#include "OrvelUI/Theme/PillControls.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

constexpr int sideMargin = 32;

ThemeText* text(const std::string& words, FontStyle font, DynamicColor color, QWidget* parent) {
    auto* label = new ThemeText(qtText(words), font, color, parent, Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The bordered surface that groups the setup rows.
class RowCard : public QWidget {
public:
    explicit RowCard(QWidget* parent)
        : QWidget(parent) {
        m_rows = new QVBoxLayout(this);
        m_rows->setContentsMargins(16, 2, 16, 2);
        m_rows->setSpacing(0);
    }
    void add(QWidget* row) {
        if (m_rows->count() > 0) m_rows->addWidget(new Hairline(this));
        auto* padded = new QWidget(this);
        auto* layout = new QVBoxLayout(padded);
        layout->setContentsMargins(0, 10, 0, 10);
        layout->addWidget(row);
        m_rows->addWidget(padded);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(themeColor(Theme::border), 1));
        painter.setBrush(themeColor(Theme::surface));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }

private:
    QVBoxLayout* m_rows;
};

// The window's page colour behind everything.
class Page : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), themeColor(Theme::page)); }
};

} // namespace

OnboardingView::OnboardingView(OnboardingModel& model, SettingsStore& store, AccountStore& account,
                               std::function<bool()> allowsCapture, Options options, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_store(store)
    , m_account(account)
    , m_allowsCapture(std::move(allowsCapture))
    , m_options(std::move(options)) {
    // The first-run window can be the program's first: the keyboard's ring starts with it.
    KeyboardFocus::install();
    if (!m_options.shortcutStatus) {
        m_ownStatus = std::make_unique<ShortcutStatus>();
        m_options.shortcutStatus = m_ownStatus.get();
    }
    setAttribute(Qt::WA_StyledBackground, false);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_model.setStep(m_options.initialStep);
    m_connections.push_back(m_model.changed.connect([this] {
        if (!m_togglingLanguage) rebuild();
    }));
    m_connections.push_back(m_account.changed.connect([this] {
        if (!m_options.preview && m_allowsCapture) m_model.accessChanged(m_allowsCapture());
        // The sign-in buttons wait for the service's configuration: the keyboard comes to the
        // first once it is in.
        if (m_placesKeyboard) placeKeyboardSoon();
    }));
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] { update(); });
    rebuild();
}

OnboardingView::~OnboardingView() = default;

void OnboardingView::rebuild() {
    // The old content may be running the click that changed the model: it goes once that ends.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_checklist = nullptr;
    m_changeLanguages = nullptr;
    m_languageSummary = nullptr;
    m_content = new Page(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* scroll = new QScrollArea(m_content);
    m_scroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applyOverlayScroller(scroll, !m_options.preview);
    describeScrollingPanel(*scroll, localizedText("Setup steps"));
    auto* body = new Page(scroll);
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(sideMargin, 36, sideMargin, 24);
    stack->setSpacing(10);

    stack->addWidget(new MarkBadge(44, body), 0, Qt::AlignHCenter);
    stack->addSpacing(6);
    const bool account = m_model.step() == OnboardingStep::account;
    const auto heading =
        OnboardingAccountHeading::of(m_store.current().onboarding.completed, m_account.isSignedIn());
    auto* title = text(account ? heading.title : localized("Welcome to Tovrin"), Theme::displayTitle, Theme::ink, body);
    title->setAlignment(Qt::AlignHCenter);
    stack->addWidget(title);
    auto* subtitle = text(account ? heading.subtitle : localized("A few things to set up before your first recording."),
                          Theme::reading, Theme::secondaryInk, body);
    subtitle->setAlignment(Qt::AlignHCenter);
    stack->addWidget(subtitle);
    if (m_options.modelStatus) stack->addWidget(new ModelStatusBanner(*m_options.modelStatus, ModelStatusBanner::Shape::box, body));
    stack->addSpacing(18);
    stack->addWidget(account ? accountStep() : setupStep());
    stack->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    if (!account) {
        auto* footer = new Page(m_content);
        auto* row = new QHBoxLayout(footer);
        row->setContentsMargins(sideMargin, 12, sideMargin, 20);
        row->addStretch(1);
        auto* start = new PillButton(localized("Get Started"), true, ControlSize::large, footer);
        connect(start, &QAbstractButton::clicked, this, [this] {
            if (!m_options.preview && onFinish) onFinish();
        });
        row->addWidget(start);
        column->addWidget(new Hairline(m_content));
        column->addWidget(footer);
    }
    m_layout->addWidget(m_content);
    m_content->show();
    if (m_options.preview) {
        m_content->resize(size());
        m_content->layout()->activate();
        body->layout()->activate();
        scroll->verticalScrollBar()->setValue(m_options.previewScrollOffset);
        return;
    }
    // The window opens, or moves on to its next step, with the keyboard on the step's first
    // control (the first provider's button, the first setting), not on the panel that scrolls
    // the steps, where the person would have to Tab before anything could be done.
    m_placesKeyboard = true;
    placeKeyboardSoon();
}

void OnboardingView::placeKeyboardSoon() {
    // After the click or the change being handled, whose own handlers may still move the
    // keyboard or enable the controls.
    QMetaObject::invokeMethod(this, [this] { placeKeyboard(); }, Qt::QueuedConnection);
}

void OnboardingView::placeKeyboard() {
    if (!m_placesKeyboard || !m_scroll || !m_scroll->widget()) return;
    QWidget* focus = window()->focusWidget();
    if (focus && focus != m_scroll && m_content->isAncestorOf(focus)) {
        m_placesKeyboard = false;
        return;
    }
    // The list of stops keeps the places of hidden parts (a fix button for what is ready):
    // the keyboard goes to the first shown.
    for (QWidget* stop : KeyboardFocus::tabStops(*m_scroll->widget())) {
        if (!stop->isVisibleTo(window())) continue;
        stop->setFocus(Qt::OtherFocusReason);
        m_placesKeyboard = false;
        return;
    }
}

int OnboardingView::scrolledBy() const { return m_scroll ? m_scroll->verticalScrollBar()->value() : 0; }

QWidget* OnboardingView::accountStep() {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const auto pane = AccountSettingsPane::of(m_account, interfaceLocale());
    if (pane.user) {
        // Signed in already: who it is, what the included AI allows now, and the way on.
        auto* who = new QWidget(holder);
        auto* row = new QHBoxLayout(who);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(12);
        row->addWidget(new Avatar(pane.user->name, 36, who));
        auto* names = new QVBoxLayout;
        names->setSpacing(3);
        names->addWidget(text(pane.user->name, Theme::label, Theme::ink, who));
        names->addWidget(text(pane.user->email, Theme::caption, Theme::secondaryInk, who));
        row->addLayout(names, 1);
        column->addWidget(who);
        if (pane.limitMessage) {
            auto* limit = text(pane.status + ". " + *pane.limitMessage, Theme::caption, Theme::secondaryInk, holder);
            limit->setWordWrap(true);
            column->addWidget(limit);
        }
        auto* next = new PillButton(localized("Continue"), true, ControlSize::large, holder);
        connect(next, &QAbstractButton::clicked, this, [this] {
            if (!m_options.preview) m_model.setStep(OnboardingStep::setup);
        });
        column->addWidget(next, 0, Qt::AlignHCenter);
        column->addSpacing(8);
    } else {
        column->addWidget(new AccountSignInButtonsView(m_account, true, holder));
    }
    auto* note = text(localized("Your recordings and transcripts stay on this computer."), Theme::caption,
                      Theme::tertiaryInk, holder);
    note->setAlignment(Qt::AlignHCenter);
    column->addWidget(note);
    return holder;
}

QWidget* OnboardingView::permissionRow(const std::string& title, bool ready, const std::string& readyText,
                                       const std::string& missingText, QWidget* fix) {
    auto* status = text(ready ? readyText : missingText, Theme::caption, ready ? Theme::success : Theme::warning,
                        nullptr);
    status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* control = new QWidget;
    auto* row = new QHBoxLayout(control);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(status);
    if (fix) row->addWidget(fix);
    return new PillRow(title, std::nullopt, control, nullptr); // the row looks its label up
}

QWidget* OnboardingView::setupStep() {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const OnboardingPermissions& permissions = m_model.permissions();

    column->addWidget(text(localized("Permissions"), Theme::subheading, Theme::ink, holder));
    auto* access = new RowCard(holder);
    access->add(permissionRow("Keyboard access", permissions.accessibility, localized("Ready"),
                              localized("Not available"), nullptr));
    if (!permissions.accessibility) {
        access->add(text(localized("The dictation key needs an X11 session with the XInput2 and XTEST "
                                   "extensions."),
                         Theme::caption, Theme::secondaryInk, access));
    }
    PillButton* sound = nullptr;
    if (!permissions.microphone) {
        sound = new PillButton(localized("Sound Settings"), false, ControlSize::regular, nullptr);
        connect(sound, &QAbstractButton::clicked, this, [this] {
            if (!m_options.preview && onOpenSoundSettings) onOpenSoundSettings();
        });
    }
    access->add(permissionRow("Microphone", permissions.microphone, localized("Ready"),
                              localized("No microphone"), sound));
    column->addWidget(access);

    column->addWidget(text(localized("Dictation"), Theme::subheading, Theme::ink, holder));
    auto* dictation = new RowCard(holder);
    // The same row as in the settings: a menu of keys, or a shortcut recorded on the spot.
    dictation->add(new HotkeyRowView(m_store, *m_options.shortcutStatus, m_options.trialGrab, m_dictationKeySaved,
                                     nullptr, {"Dictation key", "Hold it to dictate into any application."}));

    auto* change = new PillButton(m_options.showsLanguages ? localized("Done") : localized("Change"), false,
                                  ControlSize::regular, nullptr);
    // Heard with what it opens or closes: beside it a screen reader finds only the summary.
    change->setAccessibleName(localizedText(m_options.showsLanguages ? "Done choosing spoken languages"
                                                                     : "Change spoken languages"));
    connect(change, &QAbstractButton::clicked, this, [this] {
        m_options.showsLanguages = !m_options.showsLanguages;
        rebuild();
        // The next step is in the list just opened (its current row), or, once it closes, the
        // button that opens it again; the focus does not fall to the window.
        if (m_options.preview) return;
        if (m_checklist) m_checklist->setFocus(Qt::OtherFocusReason);
        else if (m_changeLanguages) m_changeLanguages->setFocus(Qt::OtherFocusReason);
    });
    m_changeLanguages = change;
    auto* languages = new QWidget;
    auto* languageRow = new QHBoxLayout(languages);
    languageRow->setContentsMargins(0, 0, 0, 0);
    languageRow->setSpacing(8);
    m_languageSummary = text(languagesSummary(), Theme::caption, Theme::secondaryInk, languages);
    languageRow->addWidget(m_languageSummary);
    languageRow->addWidget(change);
    dictation->add(new PillRow("Spoken languages", std::nullopt, languages, nullptr));
    if (m_options.showsLanguages) {
        m_checklist = new LanguageChecklist(
            m_model.spokenLanguages(), [this](const std::string& code) { toggleLanguage(code); }, nullptr,
            spokenLanguageChoices(m_model.preferredSpokenCodes()), dictation);
        dictation->add(m_checklist);
    }
    column->addWidget(dictation);

    column->addWidget(text(localized("Startup"), Theme::subheading, Theme::ink, holder));
    auto* startup = new RowCard(holder);
    auto* login = new TovrinSwitch(localizedText("Open at login"), nullptr);
    login->setChecked(m_options.opensAtLogin);
    connect(login, &QAbstractButton::toggled, this, [this](bool on) {
        m_options.opensAtLogin = on;
        if (!m_options.preview && onOpenAtLoginChanged) onOpenAtLoginChanged(on);
    });
    startup->add(new PillRow("Open at login", "Start Tovrin in the tray when you log in.",
                             login, nullptr));
    column->addWidget(startup);
    return holder;
}

std::string OnboardingView::languagesSummary() const { return spokenLanguagesSummaryOf(m_model.spokenLanguages()); }

void OnboardingView::toggleLanguage(const std::string& code) {
    // The checklist stays where the user scrolled it: only the ticks and the summary change.
    m_togglingLanguage = true;
    m_model.toggleLanguage(code);
    m_togglingLanguage = false;
    if (m_checklist) m_checklist->setTicked(m_model.spokenLanguages());
    if (m_languageSummary) m_languageSummary->setText(qtText(languagesSummary()));
}

} // namespace tovrin
