#pragma once

#include <QString>

#include <string>

class QTextDocument;

namespace tovrin {

// Rich text as RTF, for the clipboard. Writes the text with its fonts, sizes, weight, italics,
// underlines, colours and links, and each paragraph's indents, spacing and tab stops. Pictures
// are left out; the text of tables and lists stays, one paragraph per block. Main thread only
// (it reads a QTextDocument).
std::string rtfOfDocument(const QTextDocument& document);

// The same for HTML, which is read into a document that loads nothing it names: no picture,
// no style sheet and no other file or address is opened.
std::string rtfOfHtml(const QString& html);

} // namespace tovrin
