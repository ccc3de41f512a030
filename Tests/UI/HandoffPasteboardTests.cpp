#include "OrvelUI/Handoff/HandoffPasteboard.hpp"

#include "OrvelCore/Foundation/Files.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using HandoffPasteboard = ThemeSheetTest;

std::vector<std::string> types(const PasteboardSnapshot& snapshot) {
    std::vector<std::string> found;
    for (const auto& representation : snapshot.items.at(0)) found.push_back(representation.type);
    return found;
}

TEST_F(HandoffPasteboard, theEmailItemHoldsHTMLRichTextAndPlainTextInThatOrder) {
    struct Case {
        const char* name;
        std::string html;
    };
    const Case cases[] = {
        {"notes", "<h2>Weekly sync</h2><ul><li><b>Send the deck</b> to Ana</li></ul>"},
        {"broken markup", "<h2>Weekly <b>sync</ul><li>"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = Handoff::emailItem("Weekly sync\n- Send the deck to Ana", c.html);
        ASSERT_EQ(item.items.size(), 1u);
        const auto& parts = item.items[0];
        ASSERT_GE(parts.size(), 2u);
        EXPECT_EQ(parts.front(), (PasteboardRepresentation{"text/html", c.html}));
        EXPECT_EQ(parts.back(), (PasteboardRepresentation{"text/plain", "Weekly sync\n- Send the deck to Ana"}));
        if (parts.size() == 3) {
            EXPECT_EQ(parts[1].type, "text/rtf");
            EXPECT_TRUE(parts[1].data.starts_with("{\\rtf1")) << parts[1].data.substr(0, 40);
        }
    }
    const auto notes = Handoff::emailItem("x", "<p>Send the <b>deck</b></p>");
    EXPECT_EQ(types(notes), (std::vector<std::string>{"text/html", "text/rtf", "text/plain"}));
    EXPECT_NE(notes.items[0][1].data.find("deck"), std::string::npos);
}

TEST_F(HandoffPasteboard, cardFilesGoAsAddressesAndASingleCardAsItsPictureToo) {
    TemporaryFolder folder;
    const auto first = folder / "evidence" / "01 Ship it, now.png";
    const auto second = folder / "evidence" / "02 Crash.png";
    std::filesystem::create_directories(first.parent_path());
    writeFileAtomically(first, "PNG one");
    writeFileAtomically(second, "PNG two");
    const std::string firstURI = "file://" + (folder / "evidence").string() + "/01%20Ship%20it,%20now.png";
    const std::string secondURI = "file://" + (folder / "evidence").string() + "/02%20Crash.png";

    const auto two = Handoff::cardFilesItem({first, second});
    ASSERT_EQ(two.items.size(), 1u);
    EXPECT_EQ(two.items[0], (std::vector<PasteboardRepresentation>{
                                {"text/uri-list", firstURI + "\r\n" + secondURI + "\r\n"},
                                {"x-special/gnome-copied-files", "copy\n" + firstURI + "\n" + secondURI},
                                {"text/plain", first.string() + "\n" + second.string()}}));

    const auto one = Handoff::cardFilesItem({first});
    EXPECT_EQ(types(one), (std::vector<std::string>{"text/uri-list", "x-special/gnome-copied-files", "image/png", "text/plain"}));
    EXPECT_EQ(one.items[0][2].data, "PNG one");
}

} // namespace
} // namespace tovrin
