#include "OrvelCore/Theme/StringTable.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::string_literals;

TEST(StringTable, readsStringsFiles) {
    struct Case {
        const char* name;
        std::string text;
        StringTable expected;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"comments only", "/* a */\n// b\n", {}},
        {"one entry", R"("Play" = "Reproducir";)", {{"Play", "Reproducir"}}},
        {"comments and spacing", "/* note */ \"A\"\t=\n\"B\" ; // tail\n\"C\" = \"D\";",
         {{"A", "B"}, {"C", "D"}}},
        {"escapes", R"("Say \"hi\"\n" = "Di \"hola\"\\\t";)", {{"Say \"hi\"\n", "Di \"hola\"\\\t"}}},
        {"a \\U escape", R"("x" = "\U00e1\U2026";)", {{"x", "á…"}}},
        {"a surrogate pair", R"("x" = "\UD83D\UDE00";)", {{"x", "\U0001F600"}}},
        {"a bare key and value", "Play = Reproducir;", {{"Play", "Reproducir"}}},
        {"a key alone stands for itself", R"("OK";)", {{"OK", "OK"}}},
        {"a later entry replaces an earlier one", R"("A" = "1"; "A" = "2";)", {{"A", "2"}}},
        {"a byte order mark", "\xEF\xBB\xBF\"A\" = \"B\";", {{"A", "B"}}},
        {"UTF-16 little-endian", "\xFF\xFE\"\0A\0\"\0=\0\"\0\xE1\0\"\0;\0"s, {{"A", "á"}}},
        {"UTF-16 big-endian", "\xFE\xFF\0\"\0A\0\"\0=\0\"\0B\0\"\0;"s, {{"A", "B"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readStringTable(c.text), c.expected);
    }
}

TEST(StringTable, readsPropertyLists) {
    struct Case {
        const char* name;
        std::string text;
        StringTable expected;
    };
    const std::string header = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
)";
    const Case cases[] = {
        {"a dictionary", header + R"(<plist version="1.0"><dict>
  <!-- the player -->
  <key>Play</key><string>Reproducir</string>
  <key>Pause</key>
  <string>Pausa</string>
</dict></plist>)",
         {{"Play", "Reproducir"}, {"Pause", "Pausa"}}},
        {"an empty dictionary", header + "<plist version=\"1.0\"><dict/></plist>", {}},
        {"no declaration", "<plist><dict><key>A</key><string>B</string></dict></plist>", {{"A", "B"}}},
        {"entities", "<plist><dict><key>Q&amp;A &lt;1&gt;</key><string>&quot;&apos;&#225;&#x2026;</string></dict></plist>",
         {{"Q&A <1>", "\"'á…"}}},
        {"an empty string", "<plist><dict><key>A</key><string/></dict></plist>", {{"A", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readStringTable(c.text), c.expected);
    }
}

TEST(StringTable, refusesBrokenFilesNamingTheLine) {
    struct Case {
        const char* name;
        std::string text;
        const char* line;
    };
    const Case cases[] = {
        {"a missing semicolon", "\"A\" = \"B\"\n\"C\" = \"D\";", "line 2"},
        {"a missing equals sign", "\n\"A\" \"B\";", "line 2"},
        {"an open quote", "\"A\" = \"B;\n\n", "line 1"},
        {"an open comment", "\n/* never closed", "line 2"},
        {"a bad \\U escape", "\"A\" = \"\\U12G4\";", "line 1"},
        {"half a surrogate pair", "\"A\" = \"\\UD83D\";", "line 1"},
        {"stray text", "\"A\" = \"B\"; @", "line 1"},
        {"not UTF-8", "\"A\" = \"\xC3\x28\";", "line 1"},
        {"odd UTF-16", "\xFF\xFE\""s, "line 1"},
        {"a plist without its dictionary closed", "<plist><dict><key>A</key><string>B</string></plist>", "line 1"},
        {"a plist value that is no string", "<plist><dict>\n<key>A</key><integer>1</integer></dict></plist>",
         "line 2"},
        {"a plist key without a value", "<plist><dict><key>A</key></dict></plist>", "line 1"},
        {"a plist of an array", "<plist><array/></plist>", "line 1"},
        {"an unknown entity", "<plist><dict><key>&nbsp;</key><string>B</string></dict></plist>", "line 1"},
        {"a character reference to nothing", "<plist><dict><key>&#0;</key><string>B</string></dict></plist>",
         "line 1"},
        {"markup inside a string", "<plist><dict><key>A</key><string>B<b/></string></dict></plist>", "line 1"},
        {"text after the plist", "<plist><dict/></plist>\ntrailing", "line 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readStringTable(c.text);
            ADD_FAILURE() << "read without an error";
        } catch (const StringTableError& error) {
            EXPECT_NE(std::string(error.what()).find(c.line), std::string::npos) << error.what();
        }
    }
}

TEST(StringTable, aFileThatCannotBeReadNamesItsPath) {
    TemporaryFolder folder;
    const auto missing = folder.path() / "missing.strings";
    EXPECT_THROW(readStringTableFile(missing), StringTableError);
    EXPECT_THROW(readStringTableFile(folder.path()), StringTableError);
    const auto broken = folder.path() / "broken.strings";
    std::ofstream(broken) << "\"A\" = ";
    try {
        readStringTableFile(broken);
        ADD_FAILURE() << "read without an error";
    } catch (const StringTableError& error) {
        EXPECT_NE(std::string(error.what()).find("broken.strings"), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace tovrin
