#include "OrvelUI/Handoff/HandoffPasteboard.hpp"

#include <QString>

#include "OrvelUI/Notes/RtfWriter.hpp"

namespace tovrin::Handoff {

PasteboardSnapshot emailItem(const std::string& text, const std::string& html) {
    std::vector<PasteboardRepresentation> item;
    item.push_back({"text/html", html});
    // Mail programs that paste rich text get the notes in a sans-serif face at 14 px.
    const QString wrapped = "<div style=\"font-family: Helvetica, Arial, sans-serif; font-size: 14px\">" +
                            QString::fromStdString(html) + "</div>";
    const std::string rtf = rtfOfHtml(wrapped);
    if (!rtf.empty()) item.push_back({"text/rtf", rtf});
    item.push_back({"text/plain", text});
    PasteboardSnapshot snapshot;
    snapshot.items.push_back(std::move(item));
    return snapshot;
}

void copyEmailText(Pasteboard& pasteboard, const std::string& text, const std::string& html) {
    pasteboard.restore(emailItem(text, html));
}

} // namespace tovrin::Handoff
