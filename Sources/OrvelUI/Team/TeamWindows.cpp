#include "OrvelUI/Team/TeamWindows.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Team/TeamJoin.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {
namespace {

constexpr DynamicColor orange = Theme::warning;

FontStyle textStyle(double size, FontStyle::Weight weight = FontStyle::Weight::regular) {
    return FontStyle{size, weight};
}

// The look of a group of rows: a white card with a hairline border and rounded corners.
class SettingsCard : public QWidget {
public:
    explicit SettingsCard(QWidget* parent)
        : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
    }
    QVBoxLayout* rows() const { return static_cast<QVBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 12, 12);
        painter.fillPath(shape, themeColor(Theme::surface));
        painter.setPen(QPen(themeColor(Theme::hairline), 1));
        painter.drawPath(shape);
    }
};

// A labelled row: the label (and a detail under it) in a column at least 150 wide, then the control.
QWidget* fieldRow(const QString& label, const QString& detail, QWidget* control, QWidget* parent, bool trailing = false) {
    auto* row = new QWidget(parent);
    row->setMinimumHeight(30);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    auto* labels = new QWidget(row);
    labels->setMinimumWidth(150);
    auto* column = new QVBoxLayout(labels);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* title = new ThemeText(label, textStyle(13), Theme::ink, labels, Qt::PlainText);
    column->addWidget(title);
    if (!detail.isEmpty()) column->addWidget(new ThemeText(detail, textStyle(12), Theme::secondaryInk, labels, Qt::PlainText));
    line->addWidget(labels, 0, Qt::AlignVCenter);
    // A field is heard by its row's label, which a screen reader does not read beside it.
    title->setBuddy(control);
    if (control->accessibleName().isEmpty()) control->setAccessibleName(label);
    if (!detail.isEmpty() && control->accessibleDescription().isEmpty()) control->setAccessibleDescription(detail);
    if (trailing) line->addStretch(1);
    line->addWidget(control, trailing ? 0 : 1, Qt::AlignVCenter);
    return row;
}

// The symbol before a status or warning line.
class StatusSymbol : public QWidget {
public:
    explicit StatusSymbol(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(14, 14);
    }
    void set(const QString& name, DynamicColor color) {
        m_name = name;
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = themeColor(m_color);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (m_name == "clock") {
            painter.setPen(QPen(color, 1.3));
            painter.drawEllipse(box);
            const QPointF centre = box.center();
            painter.drawLine(centre, centre - QPointF(0, box.height() * 0.3));
            painter.drawLine(centre, centre + QPointF(box.width() * 0.25, 0));
            return;
        }
        drawSymbol(painter, m_name, box, color);
    }

private:
    QString m_name;
    DynamicColor m_color = Theme::secondaryInk;
};

// A line of text after a symbol, the two aligned on the text's first line.
QWidget* symbolLine(StatusSymbol*& symbol, QLabel*& text, FontStyle style, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    symbol = new StatusSymbol(row);
    text = new QLabel(row);
    text->setFont(themeFont(style));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    line->addWidget(symbol, 0, Qt::AlignTop);
    line->addWidget(text, 1);
    return row;
}

void colourLabel(QLabel* label, DynamicColor color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, themeColor(color));
    label->setPalette(palette);
}

void paintPage(QWidget& widget) {
    QPainter painter(&widget);
    painter.fillRect(widget.rect(), themeColor(Theme::page));
}

void bringUp(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

void centre(QWidget& window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
    }
}

// The status line under the form (a test's result, a save that failed), as a screen reader
// meets it: a notification that reads out its text whenever a new one shows, since the
// keyboard stays on the control that asked for it.
class StatusLineAccessible final : public QAccessibleWidget {
public:
    StatusLineAccessible(QWidget* line, QLabel* text)
        : QAccessibleWidget(line, QAccessible::Notification)
        , m_text(text) {}
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && m_text) return m_text->text();
        return QAccessibleWidget::text(kind);
    }

private:
    QPointer<QLabel> m_text;
};

} // namespace

ThemeField::ThemeField(const QString& placeholder, QWidget* parent)
    : QLineEdit(parent) {
    setFrame(false);
    setPlaceholderText(placeholder);
    setFont(themeFont(textStyle(13)));
    setFixedHeight(30);
    setTextMargins(8, 0, 8, 0);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    recolour();
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] { recolour(); });
}

void ThemeField::recolour() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, themeColor(Theme::ink));
    palette.setColor(QPalette::PlaceholderText, themeColor(Theme::tertiaryInk));
    palette.setColor(QPalette::Highlight, themeColor(Theme::selectedFill));
    palette.setColor(QPalette::HighlightedText, themeColor(Theme::ink));
    setPalette(palette);
    update();
}

void ThemeField::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        painter.fillPath(shape, themeColor(Theme::page));
        painter.setPen(QPen(themeColor(Theme::strongBorder), 1));
        painter.drawPath(shape);
    }
    QLineEdit::paintEvent(event);
}

TeamStorageView::TeamStorageView(TeamStorageForm& form, TeamStorageForm::Check check, std::function<void()> save,
                                 QWidget* parent)
    : QWidget(parent), m_form(form), m_check(std::move(check)) {
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(36, 24, 36, 24);
    column->setSpacing(0);

    column->addWidget(new ThemeText(qtText(localized("S3 space")), textStyle(12, FontStyle::Weight::medium),
                                    Theme::secondaryInk, this));
    column->addSpacing(8);
    auto* space = new SettingsCard(this);
    struct Row {
        const char* label;
        const char* placeholder;
        bool secret;
    };
    const Row rows[] = {
        {"Server", "https://fra1.digitaloceanspaces.com", false},
        {"Bucket", "my-space", false},
        {"Folder", "orvel", false},
        {"Access key", "", false},
        {"Secret key", "", true},
        {"Your name on the team", "", false},
    };
    for (int index = 0; index < 6; ++index) {
        auto* edit = new ThemeField(QString::fromUtf8(rows[index].placeholder), this);
        if (rows[index].secret) edit->setEchoMode(QLineEdit::Password);
        m_fields[static_cast<std::size_t>(index)] = edit;
    }
    for (int index = 0; index < 5; ++index)
        space->rows()->addWidget(fieldRow(qtText(localized(rows[index].label)), {}, field(index), space));
    column->addWidget(space);

    column->addSpacing(20);
    column->addWidget(new ThemeText(qtText(localized("You")), textStyle(12, FontStyle::Weight::medium), Theme::secondaryInk, this));
    column->addSpacing(8);
    auto* you = new SettingsCard(this);
    you->rows()->addWidget(fieldRow(qtText(localized("Your name on the team")), {}, field(5), you));
    m_uploadAll = new TovrinSwitch(qtText(localized("Upload all recordings")), you);
    you->rows()->addWidget(fieldRow(qtText(localized("Upload all recordings")), qtText(localized("Including private ones")),
                                    m_uploadAll, you, true));
    column->addWidget(you);

    StatusSymbol* symbol = nullptr;
    m_status = new QWidget(this);
    auto* statusColumn = new QVBoxLayout(m_status);
    statusColumn->setContentsMargins(0, 14, 0, 0);
    statusColumn->addWidget(symbolLine(symbol, m_statusText, textStyle(12), m_status));
    m_statusSymbol = symbol;
    describeForAccessibility(*m_status, [text = m_statusText](QWidget* line) -> QAccessibleInterface* {
        return new StatusLineAccessible(line, text);
    });
    column->addWidget(m_status);

    column->addSpacing(28);
    column->addWidget(new Hairline(this));
    column->addSpacing(16);
    auto* bar = new QHBoxLayout();
    bar->setSpacing(8);
    bar->addWidget(new ThemeText(qtText(localized("Keys are kept in your keyring")), textStyle(12), Theme::secondaryInk, this));
    bar->addStretch(1);
    m_test = new QuietButton(qtText(localized("Test")), QuietButton::Border::bordered, Theme::ink, this);
    m_save = new PrimaryButton(qtText(localized("Save")), this);
    bar->addWidget(m_test);
    bar->addWidget(m_save);
    column->addLayout(bar);

    // The fields edit the form; the form's state decides the rest.
    field(0)->setText(qtText(form.team.endpoint));
    field(1)->setText(qtText(form.team.bucket));
    field(2)->setText(qtText(form.team.prefix));
    field(3)->setText(qtText(form.accessKey));
    field(4)->setText(qtText(form.secretKey));
    field(5)->setText(qtText(form.team.memberName));
    m_uploadAll->setCheckable(true);
    m_uploadAll->setChecked(form.team.uploadAll);
    std::string* targets[] = {&form.team.endpoint, &form.team.bucket, &form.team.prefix,
                              &form.accessKey,     &form.secretKey,   &form.team.memberName};
    for (int index = 0; index < 6; ++index) {
        std::string* target = targets[index];
        connect(field(index), &QLineEdit::textEdited, this, [this, target](const QString& text) {
            *target = text.toStdString();
            refresh();
        });
        connect(field(index), &QLineEdit::returnPressed, m_save, [this] {
            if (m_save->isEnabled()) m_save->click();
        });
    }
    connect(m_uploadAll, &QAbstractButton::toggled, this, [this](bool on) { m_form.team.uploadAll = on; });
    connect(m_test, &QAbstractButton::clicked, this, [this] { m_form.test(m_check); });
    connect(m_save, &QAbstractButton::clicked, this, [save = std::move(save)] { save(); });
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] { refresh(); });
    m_changed = form.changed.connect([this] { refresh(); });
    refresh();
}

void TeamStorageView::refresh() {
    m_test->setEnabled(m_form.canTest());
    m_save->setEnabled(m_form.canSave());
    const bool wasShowing = m_status->isVisible();
    m_status->setVisible(m_form.result.has_value());
    if (m_form.result) {
        m_statusText->setText(qtText(*m_form.result));
        // At most three lines; a longer failure shows its start.
        m_statusText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_statusText->setMaximumHeight(m_statusText->fontMetrics().lineSpacing() * 3);
        QString name = "exclamationmark.triangle.fill";
        DynamicColor colour = Theme::accent;
        switch (m_form.status()) {
        case TeamStorageForm::Status::success:
            name = "checkmark.circle.fill";
            colour = Theme::success;
            break;
        case TeamStorageForm::Status::testing:
            name = "clock";
            colour = Theme::secondaryInk;
            break;
        case TeamStorageForm::Status::failure:
            break;
        }
        static_cast<StatusSymbol*>(m_statusSymbol)->set(name, colour);
        colourLabel(m_statusText, colour);
    }
    // A line that shows is told to a screen reader as it shows; one that replaces it while it
    // shows is told as well.
    const QString shown = m_form.result ? qtText(*m_form.result) : QString();
    if (shown != m_announced) {
        m_announced = shown;
        if (!shown.isEmpty() && wasShowing && m_status->isVisible()) {
            QAccessibleEvent named(m_status, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&named);
            QAccessibleEvent appeared(m_status, QAccessible::ObjectShow);
            QAccessible::updateAccessibility(&appeared);
        }
    }
    // As tall as the content at this width, wrapped status line included.
    setFixedHeight(layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                  : layout()->totalSizeHint().height());
    update();
}

void TeamStorageView::paintEvent(QPaintEvent*) {
    paintPage(*this);
}

TeamStorageWindow::TeamStorageWindow(Services services)
    : m_services(std::move(services)) {}

TeamStorageWindow::~TeamStorageWindow() {
    delete m_window.data();
}

void TeamStorageWindow::show() {
    if (m_services.requestAccess && !m_services.requestAccess()) return;
    if (!m_window) {
        std::optional<TeamKeychain::Keys> keys = m_services.previewKeys;
        if (!keys && m_services.keychain) keys = TeamKeychain(*m_services.keychain).keys();
        const auto fullName = m_services.accountFullName ? m_services.accountFullName() : std::nullopt;
        m_form = std::make_unique<TeamStorageForm>(m_services.store.current().team, keys, fullName);
        m_view = new TeamStorageView(*m_form, m_services.check, [this] { save(); }, nullptr);
        m_window = m_view;
        m_window->setWindowTitle(qtText(localized("Team Storage")));
        m_window->setFixedSize(TeamStorageView::width, m_window->sizeHint().height());
        centre(*m_window);
        // Escape and Ctrl+W close it, as the other windows of the application; the form keeps
        // what was typed for the next showing.
        for (const QKeySequence& closeKeys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
            auto* shortcut = new QShortcut(closeKeys, m_view);
            shortcut->setContext(Qt::WindowShortcut);
            QObject::connect(shortcut, &QShortcut::activated, m_view, &QWidget::close);
        }
    }
    bringUp(*m_window);
}

void TeamStorageWindow::save() {
    Keychain* keychain = m_services.previewKeys ? nullptr : m_services.keychain;
    // A key pair or settings file that could not be written keeps the window open with why.
    if (m_form->save(m_services.store, keychain)) return;
    if (onSaved) onSaved();
    if (m_window) m_window->close();
}

JoinTeamView::JoinTeamView(JoinTeamForm& form, QWidget* parent)
    : QWidget(parent), m_form(form) {
    setFixedWidth(width);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(20, 20, 20, 20);
    m_layout->setSpacing(16);
    auto wrapped = [this](const std::string& text, FontStyle style, DynamicColor color) {
        auto* label = new ThemeText(qtText(text), style, color, this, Qt::PlainText);
        label->setWordWrap(true);
        label->setFixedWidth(width - 40);
        return label;
    };
    auto button = [this](const char* title, bool primary) -> QAbstractButton* {
        QAbstractButton* made = primary ? static_cast<QAbstractButton*>(new PrimaryButton(QString::fromUtf8(title), this))
                                        : new QuietButton(QString::fromUtf8(title), QuietButton::Border::bordered,
                                                          Theme::ink, this);
        m_buttons.push_back(made);
        return made;
    };
    StatusSymbol* symbol = nullptr;

    if (form.isMemberView()) {
        m_layout->setSpacing(12);
        m_layout->addWidget(wrapped(form.heading(), textStyle(15, FontStyle::Weight::semibold), Theme::ink));
        m_layout->addWidget(wrapped(form.sharingLine(), textStyle(12), Theme::secondaryInk));
        m_failureRow = symbolLine(symbol, m_failure, textStyle(12), this);
        symbol->set("exclamationmark.triangle.fill", orange);
        colourLabel(m_failure, orange);
        m_layout->addWidget(m_failureRow);
        m_note = wrapped("", textStyle(12), Theme::secondaryInk);
        m_layout->addWidget(m_note);
        auto* row = new QHBoxLayout();
        if (form.showsInvite()) {
            QAbstractButton* invite = button("Copiar enlace de invitación", false);
            connect(invite, &QAbstractButton::clicked, this, [this] { m_form.pressInvite(); });
            row->addWidget(invite);
        }
        row->addStretch(1);
        QAbstractButton* leave = button("Salir del equipo", false);
        connect(leave, &QAbstractButton::clicked, this, [this] { m_form.pressLeave(); });
        row->addWidget(leave);
        m_layout->addLayout(row);
    } else {
        m_layout->addWidget(wrapped(JoinTeamForm::explanation, textStyle(12), Theme::secondaryInk));
        auto* card = new SettingsCard(this);
        m_link = new ThemeField(qtText(form.linkPlaceholder()), card);
        m_link->setText(qtText(form.link));
        m_name = new ThemeField({}, card);
        m_name->setText(qtText(form.name));
        card->rows()->addWidget(fieldRow("Enlace", {}, m_link, card));
        card->rows()->addWidget(fieldRow("Tu nombre", {}, m_name, card));
        for (QLabel* label : card->findChildren<QLabel*>())
            if (label->text() == "Enlace" || label->text() == "Tu nombre") label->parentWidget()->setMinimumWidth(90);
        m_layout->addWidget(card);
        m_messageRow = symbolLine(symbol, m_message, textStyle(12), this);
        symbol->set("exclamationmark.triangle.fill", orange);
        colourLabel(m_message, orange);
        m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_message->setMaximumHeight(m_message->fontMetrics().lineSpacing() * 3);
        m_layout->addWidget(m_messageRow);
        auto* row = new QHBoxLayout();
        if (const auto leaving = form.leavingNote())
            row->addWidget(new ThemeText(qtText(*leaving), textStyle(11), Theme::secondaryInk, this, Qt::PlainText));
        row->addStretch(1);
        QAbstractButton* join = button("Unirse", true);
        connect(join, &QAbstractButton::clicked, this, [this] { m_form.pressJoin(); });
        row->addWidget(join);
        m_layout->addLayout(row);
        connect(m_link, &QLineEdit::textEdited, this, [this](const QString& text) {
            m_form.link = text.toStdString();
            refresh();
        });
        connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
            m_form.name = text.toStdString();
            refresh();
        });
        for (ThemeField* edit : {m_link, m_name})
            connect(edit, &QLineEdit::returnPressed, this, [this] {
                if (m_form.canJoin()) m_form.pressJoin();
            });
    }
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] {
        if (m_failure) colourLabel(m_failure, orange);
        if (m_message) colourLabel(m_message, orange);
        update();
    });
    m_changed = form.changed.connect([this] { refresh(); });
    refresh();
}

QAbstractButton* JoinTeamView::button(const QString& title) const {
    for (QAbstractButton* candidate : m_buttons)
        if (candidate->text() == title) return candidate;
    return nullptr;
}

void JoinTeamView::refresh() {
    if (m_form.isMemberView()) {
        m_failureRow->setVisible(m_form.failure.has_value());
        m_failure->setText(qtText(m_form.failure.value_or("")));
        m_note->setVisible(m_form.inviteNote.has_value());
        m_note->setText(qtText(m_form.inviteNote.value_or("")));
        for (QAbstractButton* each : m_buttons)
            each->setEnabled(!m_form.working);
    } else {
        const auto message = m_form.message();
        m_messageRow->setVisible(message.has_value());
        m_message->setText(qtText(message.value_or("")));
        if (QAbstractButton* join = button("Unirse")) join->setEnabled(m_form.canJoin());
    }
    setFixedHeight(m_layout->hasHeightForWidth() ? m_layout->totalHeightForWidth(width)
                                                 : m_layout->totalSizeHint().height());
    update();
}

void JoinTeamView::paintEvent(QPaintEvent*) {
    paintPage(*this);
}

JoinTeamWindow::JoinTeamWindow(Services services)
    : m_services(std::move(services)) {}

JoinTeamWindow::~JoinTeamWindow() {
    delete m_window.data();
}

void JoinTeamWindow::show(const std::string& link) {
    if (m_services.requestAccess && !m_services.requestAccess()) return;
    const auto fullName = m_services.accountFullName ? m_services.accountFullName() : std::nullopt;
    const JoinTeamServices actions{m_services.store, m_services.keychain, m_services.session, m_services.copyText,
                                   [this] {
                                       if (m_window) m_window->close();
                                   },
                                   [this] {
                                       if (onChanged) onChanged();
                                   }};
    auto form = std::make_unique<JoinTeamForm>(m_services.store.current().team, link, fullName,
                                               actions.actions(std::weak_ptr<void>(m_alive)));
    if (!m_window) {
        m_window = new QWidget(nullptr);
        m_window->setWindowTitle("Unirse al equipo");
        auto* holder = new QVBoxLayout(m_window);
        holder->setContentsMargins(0, 0, 0, 0);
        holder->setSizeConstraint(QLayout::SetFixedSize);
    }
    // A fresh form each time: what an earlier showing held is dropped.
    delete m_view;
    m_view = new JoinTeamView(*form, m_window);
    m_form = std::move(form);
    m_window->layout()->addWidget(m_view);
    m_window->adjustSize();
    if (!m_window->isVisible()) centre(*m_window);
    bringUp(*m_window);
}

} // namespace tovrin
