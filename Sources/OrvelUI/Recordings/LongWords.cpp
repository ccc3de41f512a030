#include "OrvelUI/Recordings/LongWords.hpp"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin::LongWords {
namespace {

constexpr QChar breakHere(0x200B);

bool inWord(QChar character) { return !character.isSpace(); }

// Catches the label's copy before its own text control makes one of the shown text.
class CopyAsWritten final : public QObject {
public:
    explicit CopyAsWritten(QLabel& label)
        : QObject(&label)
        , m_label(label) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &m_label) return false;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            copy();
            return true;
        }
        if (event->type() != QEvent::ContextMenu || !m_label.hasSelectedText()) return false;
        QMenu menu(&m_label);
        QObject::connect(menu.addAction(localizedText("Copy")), &QAction::triggered, &m_label, [this] { copy(); });
        menu.exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }

private:
    void copy() {
        if (m_label.hasSelectedText()) QGuiApplication::clipboard()->setText(asWritten(m_label.selectedText()));
    }

    QLabel& m_label;
};

} // namespace

QString breakable(const QString& text) {
    QString result;
    result.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && inWord(text[end])) ++end;
        const QString word = text.mid(start, end - start);
        if (word.size() > longest) {
            for (qsizetype at = 0; at < word.size(); ++at) {
                result += word[at];
                // Never between the two halves of a character outside the basic plane, nor
                // before a combining mark.
                const bool last = at + 1 == word.size();
                if (!last && !word[at].isHighSurrogate() && !word[at + 1].isMark()) result += breakHere;
            }
        } else {
            result += word;
        }
        while (end < text.size() && !inWord(text[end])) result += text[end++];
        start = end;
    }
    return result;
}

QString asWritten(QString shown) { return shown.remove(breakHere); }

void copyAsWritten(QLabel& label) {
    label.installEventFilter(new CopyAsWritten(label));
}

} // namespace tovrin::LongWords
