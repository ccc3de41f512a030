#include "OrvelUI/Notes/RtfWriter.hpp"

#include <QColor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <cmath>
#include <map>
#include <vector>

namespace tovrin {
namespace {

// A document whose named resources (pictures, style sheets) stay unloaded.
class ResourcelessDocument final : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

int twips(double points) { return static_cast<int>(std::lround(points * 20)); }

// Text for an RTF body: the control characters escaped, everything beyond ASCII as Unicode
// escapes with "?" for readers that do not know them.
void appendEscaped(std::string& out, const QString& text) {
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        switch (unit) {
        case u'\\': out += "\\\\"; continue;
        case u'{': out += "\\{"; continue;
        case u'}': out += "\\}"; continue;
        case u'\t': out += "\\tab "; continue;
        case u'\n':
        case 0x2028: out += "\\line "; continue;
        case 0x00A0: out += "\\~"; continue;
        case 0xFFFC: continue; // where a picture stood
        default: break;
        }
        if (unit < 0x20) continue;
        if (unit < 0x80) {
            out += static_cast<char>(unit);
            continue;
        }
        // RTF reads \u as a signed 16-bit number; a character beyond the first plane is its
        // two surrogates, each escaped.
        out += "\\u" + std::to_string(static_cast<int>(static_cast<std::int16_t>(unit))) + "?";
    }
}

class Writer {
public:
    explicit Writer(const QTextDocument& document)
        : m_document(document) {}

    std::string write() {
        std::string body;
        bool first = true;
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
            if (!first) body += "\\par\n";
            first = false;
            writeParagraph(body, block);
        }
        std::string out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n{\\fonttbl";
        for (std::size_t index = 0; index < m_fonts.size(); ++index) {
            out += "{\\f" + std::to_string(index) + "\\fnil ";
            QString name = m_fonts[index];
            name.remove(QLatin1Char(';'));
            appendEscaped(out, name);
            out += ";}";
        }
        out += "}\n{\\colortbl;";
        for (const QRgb colour : m_colours) {
            out += "\\red" + std::to_string(qRed(colour)) + "\\green" + std::to_string(qGreen(colour)) + "\\blue" +
                   std::to_string(qBlue(colour)) + ";";
        }
        out += "}\n";
        out += body;
        out += "}\n";
        return out;
    }

private:
    int fontIndex(const QString& family) {
        for (std::size_t index = 0; index < m_fonts.size(); ++index)
            if (m_fonts[index] == family) return static_cast<int>(index);
        m_fonts.push_back(family);
        return static_cast<int>(m_fonts.size() - 1);
    }

    // Colour 0 of the table is the reader's own text colour.
    int colourIndex(QRgb colour) {
        colour = qRgb(qRed(colour), qGreen(colour), qBlue(colour));
        for (std::size_t index = 0; index < m_colours.size(); ++index)
            if (m_colours[index] == colour) return static_cast<int>(index) + 1;
        m_colours.push_back(colour);
        return static_cast<int>(m_colours.size());
    }

    void writeParagraph(std::string& out, const QTextBlock& block) {
        const QTextBlockFormat format = block.blockFormat();
        out += "\\pard";
        switch (format.alignment() & Qt::AlignHorizontal_Mask) {
        case Qt::AlignHCenter: out += "\\qc"; break;
        case Qt::AlignRight: out += "\\qr"; break;
        case Qt::AlignJustify: out += "\\qj"; break;
        default: out += "\\ql"; break;
        }
        const double indent = format.indent() * m_document.indentWidth();
        if (format.leftMargin() + indent != 0) out += "\\li" + std::to_string(twips(format.leftMargin() + indent));
        if (format.rightMargin() != 0) out += "\\ri" + std::to_string(twips(format.rightMargin()));
        if (format.textIndent() != 0) out += "\\fi" + std::to_string(twips(format.textIndent()));
        if (format.topMargin() != 0) out += "\\sb" + std::to_string(twips(format.topMargin()));
        if (format.bottomMargin() != 0) out += "\\sa" + std::to_string(twips(format.bottomMargin()));
        for (const QTextOption::Tab& tab : format.tabPositions()) out += "\\tx" + std::to_string(twips(tab.position));
        out += ' ';
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().isValid()) writeFragment(out, fragment.fragment());
        }
    }

    void writeFragment(std::string& out, const QTextFragment& fragment) {
        const QTextCharFormat format = fragment.charFormat();
        if (format.isImageFormat()) return;
        std::string run = "{";
        const QFont font = format.font();
        const QString family = font.families().isEmpty() ? font.family() : font.families().front();
        if (!family.isEmpty()) run += "\\f" + std::to_string(fontIndex(family));
        const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
        if (size > 0) run += "\\fs" + std::to_string(static_cast<int>(std::lround(size * 2)));
        if (font.weight() >= QFont::DemiBold) run += "\\b";
        if (font.italic()) run += "\\i";
        if (font.underline()) run += "\\ul";
        if (font.strikeOut()) run += "\\strike";
        if (format.foreground().style() != Qt::NoBrush) run += "\\cf" + std::to_string(colourIndex(format.foreground().color().rgb()));
        run += ' ';
        appendEscaped(run, fragment.text());
        run += '}';

        const QString link = format.isAnchor() ? format.anchorHref() : QString();
        if (link.isEmpty()) {
            out += run;
            return;
        }
        // The address sits in quotes in the field instruction, so a quote in it is written encoded.
        QString address = link;
        address.replace(QLatin1Char('"'), QLatin1String("%22"));
        out += "{\\field{\\*\\fldinst{HYPERLINK \"";
        appendEscaped(out, address);
        out += "\"}}{\\fldrslt" + run + "}}";
    }

    const QTextDocument& m_document;
    std::vector<QString> m_fonts;
    std::vector<QRgb> m_colours;
};

} // namespace

std::string rtfOfDocument(const QTextDocument& document) {
    return Writer(document).write();
}

std::string rtfOfHtml(const QString& html) {
    ResourcelessDocument document;
    document.setHtml(html);
    return rtfOfDocument(document);
}

} // namespace tovrin
