#include "OrvelUI/Recordings/TranscriptBodyView.hpp"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "OrvelUI/Theme/ReadingText.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePalette.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

namespace {

constexpr FontStyle paragraphFont{14, FontStyle::Weight::regular, FontStyle::Design::standard};
constexpr FontStyle speakerFont{12, FontStyle::Weight::medium, FontStyle::Design::standard};
constexpr int tintOverhang = 8;

// One paragraph's row, with the playing tint reaching 8 points beyond it on both sides.
class ParagraphRow final : public QWidget {
public:
    ParagraphRow(bool playing, QWidget* parent)
        : QWidget(parent)
        , m_playing(playing) {}

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_playing) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(themeColor(Theme::hoverFill));
        painter.drawRoundedRect(QRectF(rect()), 7, 7);
    }

private:
    bool m_playing;
};

// The speaker's name; a flat button when it can be renamed.
class SpeakerLabel final : public ThemedButton {
public:
    SpeakerLabel(const QString& name, QWidget* parent)
        : ThemedButton(parent) {
        setText(name);
        setObjectName(QStringLiteral("speaker")); // the keyboard comes back to it after a rename
        setToolTip(localizedText("Rename this speaker"));
        setFont(themeFont(speakerFont));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 1, metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(themeColor(Theme::secondaryInk));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

} // namespace

TranscriptBodyView::TranscriptBodyView(TranscriptBody body, std::function<void(double)> seek, QWidget* parent)
    : QWidget(parent)
    , m_body(std::move(body))
    , m_seek(std::move(seek)) {
    auto* column = new QVBoxLayout(this);
    // The rows carry the overhang of the tint themselves: a host that wants the text flush with
    // its edge places the view 8 points further out.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_body.paragraphs().empty()) {
        auto* empty = new ThemeText(localizedText("No speech in the recording"), paragraphFont, Theme::secondaryInk, this);
        empty->setContentsMargins(tintOverhang, 0, tintOverhang, 0);
        column->addWidget(empty);
        return;
    }
    const auto playing = m_body.playingParagraph();
    for (std::size_t index = 0; index < m_body.paragraphs().size(); ++index) {
        const auto& paragraph = m_body.paragraphs()[index];
        if (index > 0) column->addWidget(new Hairline(this));
        auto* row = new ParagraphRow(playing == index, this);
        auto* line = new QHBoxLayout(row);
        // The tint reaches past the text by the overhang; the text stays where the column puts it.
        line->setContentsMargins(tintOverhang, index == 0 ? 0 : 12, tintOverhang, 12);
        line->setSpacing(12);
        auto* mark = new TimeMark(paragraph.time, [this, time = paragraph.time] {
            if (m_seek) m_seek(time);
        }, row);
        mark->setMinimumWidth(40);
        if (paragraph.speaker) mark->setSubject(qtText(*paragraph.speaker));
        line->addWidget(mark, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        if (paragraph.speaker) {
            const QString name = qtText(*paragraph.speaker);
            if (m_body.canStartRename()) {
                auto* label = new SpeakerLabel(name, row);
                connect(label, &QAbstractButton::clicked, this,
                        [this, speaker = *paragraph.speaker] { openRename(speaker); });
                texts->addWidget(label);
            } else {
                texts->addWidget(new ThemeText(name, speakerFont, Theme::secondaryInk, row, Qt::PlainText));
            }
        }
        // A link or a path longer than the column breaks inside itself.
        auto* text = new ReadingText(paragraphFont, Theme::ink, row);
        text->setText(qtText(paragraph.text));
        texts->addWidget(text);
        texts->addStretch(1); // extra height goes below the text, never between name and text
        line->addLayout(texts, 1);
        column->addWidget(row);
    }
}

TranscriptBodyView::~TranscriptBodyView() = default;

void TranscriptBodyView::openRename(const std::string& speaker) {
    m_body.startRename(speaker);
    if (!m_body.renaming()) return;
    auto* dialog = new QDialog(this);
    m_dialog = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(localizedText("Rename Speaker"));
    wearTheme(*dialog);
    // Laid out as the program's other sheets are: a heading, the sentence, the field and the
    // theme's own buttons, with the sheets' margins.
    auto* layout = new QVBoxLayout(dialog);
    // Of a fixed size, as the other sheets: a window manager draws no resize handle under it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(new ThemeText(localizedText("Rename Speaker"), Theme::sectionTitle, Theme::ink, dialog));
    auto* message = new ThemeText(localizedText("The new name is used in the whole transcript and in the notes."),
                                  Theme::body, Theme::secondaryInk, dialog);
    message->setWordWrap(true);
    layout->addWidget(message);
    auto* field = new QLineEdit(qtText(m_body.newName), dialog);
    field->setFont(themeFont(Theme::body));
    field->setMinimumWidth(400);
    field->setPlaceholderText(localizedText("Name"));
    field->setAccessibleName(localizedText("Name"));
    field->setObjectName("name");
    layout->addWidget(field);
    layout->addSpacing(4);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancel = new QuietButton(localizedText("Cancel"), QuietButton::Border::bordered, Theme::ink, dialog);
    auto* rename = new PrimaryButton(localizedText("Rename"), dialog);
    buttons->addWidget(cancel);
    buttons->addWidget(rename);
    layout->addLayout(buttons);
    // Return in the field renames, as the dialog's main button.
    connect(field, &QLineEdit::returnPressed, dialog, &QDialog::accept);
    connect(rename, &QAbstractButton::clicked, dialog, &QDialog::accept);
    connect(cancel, &QAbstractButton::clicked, dialog, &QDialog::reject);
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { m_body.newName = text.toStdString(); });
    // Rename commits; Cancel, Escape or closing the dialog leave everything as it was.
    connect(dialog, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted)
            m_body.commit();
        else
            m_body.cancel();
        m_dialog = nullptr;
    });
    dialog->open();
}

} // namespace tovrin
