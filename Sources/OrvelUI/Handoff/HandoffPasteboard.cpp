#include "OrvelUI/Handoff/HandoffPasteboard.hpp"

#include <QString>
#include <QUrl>

#include "OrvelCore/Foundation/Files.hpp"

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

PasteboardSnapshot cardFilesItem(const std::vector<std::filesystem::path>& files) {
    std::string uris;
    std::string copied = "copy";
    std::string paths;
    for (const auto& file : files) {
        const std::string address = QUrl::fromLocalFile(QString::fromStdString(file.string())).toEncoded().toStdString();
        uris += address + "\r\n";
        copied += "\n" + address;
        if (!paths.empty()) paths += "\n";
        paths += file.string();
    }
    std::vector<PasteboardRepresentation> item{{"text/uri-list", uris}, {"x-special/gnome-copied-files", copied}};
    if (files.size() == 1) {
        if (const auto png = readFile(files.front())) item.push_back({"image/png", *png});
    }
    item.push_back({"text/plain", paths});
    PasteboardSnapshot snapshot;
    snapshot.items.push_back(std::move(item));
    return snapshot;
}

void copyEmailText(Pasteboard& pasteboard, const std::string& text, const std::string& html) {
    pasteboard.restore(emailItem(text, html));
}

} // namespace tovrin::Handoff
