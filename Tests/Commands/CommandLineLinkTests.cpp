#include "OrvelCore/Commands/CommandLineLink.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/SilentExit.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "Support/LogCapture.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using Kind = CommandLineLink::LinkState::Kind;

// A link folder standing for /usr/local/bin, an installed program, and a terminal whose
// answers the test types.
struct LinkFixture : ::testing::Test {
    TemporaryFolder folder;
    std::filesystem::path bin = folder / "bin";
    std::filesystem::path target = folder / "prefix" / "bin" / "tovrin";
    std::filesystem::path applications = folder / "applications";
    std::filesystem::path mimeapps = folder / "config" / "mimeapps.list";
    std::ostringstream out;
    std::istringstream in;

    LinkFixture() {
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(target.parent_path());
        writeFileAtomically(target, "program", 0755);
    }

    CommandLineLink::Terminal terminal(bool isTerminal, const std::string& answers = "") {
        in.str(answers);
        in.clear();
        return {out, in, isTerminal};
    }
    void install(bool isTerminal, const std::string& answers = "") {
        CommandLineLink::installFromTerminal(target, bin, applications, mimeapps, terminal(isTerminal, answers));
    }
    int exitCodeOf(const std::function<void()>& body) {
        try {
            body();
        } catch (const SilentExit& exit) {
            return exit.code;
        }
        return 0;
    }
};

TEST_F(LinkFixture, statesOfALinkPath) {
    std::filesystem::create_symlink(target, bin / "current");
    std::filesystem::create_symlink(folder / "prefix", folder / "alias");
    std::filesystem::create_symlink(folder / "alias" / "bin" / "tovrin", bin / "through-a-link");
    std::filesystem::create_symlink("../prefix/bin/tovrin", bin / "relative");
    std::filesystem::create_symlink("/usr/bin/true", bin / "elsewhere");
    std::filesystem::create_symlink(folder / "missing", bin / "dangling");
    writeFileAtomically(bin / "file", "old");
    std::filesystem::create_directories(bin / "folder");
    ::link(target.c_str(), (bin / "hard").c_str());
    struct Case {
        const char* name;
        Kind expected;
    };
    const Case cases[] = {
        {"nothing", Kind::missing},  {"current", Kind::current},     {"through-a-link", Kind::current},
        {"relative", Kind::current}, {"elsewhere", Kind::elsewhere}, {"dangling", Kind::elsewhere},
        {"file", Kind::file},        {"folder", Kind::other},        {"hard", Kind::itself}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CommandLineLink::linkState(bin / c.name, target).kind, c.expected);
    }
    EXPECT_EQ(CommandLineLink::linkState(target, target).kind, Kind::itself);
}

TEST_F(LinkFixture, linksBothNamesAndTheDesktopEntryThenFindsThemInPlace) {
    install(false);
    EXPECT_EQ(std::filesystem::read_symlink(bin / "tovrin"), target);
    EXPECT_EQ(std::filesystem::read_symlink(bin / "orvel"), target);
    const auto entry = readFile(applications / "tovrin.desktop");
    ASSERT_TRUE(entry);
    EXPECT_EQ(*entry, CommandLineLink::desktopEntry(target));
    EXPECT_NE(entry->find("\nExec=" + target.string() + " --desktop-launch %u\n"), std::string::npos) << *entry;
    EXPECT_NE(
        entry->find("MimeType=x-scheme-handler/tovrin;x-scheme-handler/orvel-codex;x-scheme-handler/tovrin-auth;"),
        std::string::npos);
    out.str("");
    install(false);
    EXPECT_NE(out.str().find("✓ " + (bin / "tovrin").string() + " already points to " + target.string()),
              std::string::npos);
    EXPECT_NE(out.str().find("✓ " + (bin / "orvel").string() + " already points to "), std::string::npos);
}

// The installed tree's icons go to the user's icon theme, so that Icon=tovrin names them also
// for a prefix the desktop does not search; the removal takes them away again.
TEST_F(LinkFixture, theIconsOfTheInstalledTreeGoToTheUsersIconTheme) {
    const auto theme = CommandLineLink::installedIconTheme(target);
    EXPECT_EQ(theme, folder / "prefix/share/icons/hicolor");
    for (const char* file : {"48x48/apps/tovrin.png", "scalable/apps/tovrin.svg"}) {
        std::filesystem::create_directories((theme / file).parent_path());
        writeFileAtomically(theme / file, std::string("icon ") + file);
    }
    const auto userTheme = CommandLineLink::userIconTheme(applications);
    std::filesystem::create_directories(userTheme / "48x48/apps");
    writeFileAtomically(userTheme / "48x48/apps/other.png", "another program's");
    install(false);
    EXPECT_EQ(readFile(userTheme / "48x48/apps/tovrin.png"), "icon 48x48/apps/tovrin.png");
    EXPECT_EQ(readFile(userTheme / "scalable/apps/tovrin.svg"), "icon scalable/apps/tovrin.svg");
    EXPECT_NE(out.str().find("✓ " + userTheme.string() + " holds Tovrin's icon"), std::string::npos) << out.str();

    CommandLineLink::uninstall(target, bin, applications, mimeapps, out);
    EXPECT_FALSE(Paths::fileType(userTheme / "48x48/apps/tovrin.png"));
    EXPECT_FALSE(Paths::fileType(userTheme / "scalable/apps/tovrin.svg"));
    EXPECT_EQ(readFile(userTheme / "48x48/apps/other.png"), "another program's");
}

// Generic openers (xdg-open outside a known desktop) run the command's first word as it
// stands, so the path is quoted only when the format asks for it.
TEST(DesktopEntryTests, theProgramIsQuotedOnlyWhereItsPathNeedsIt) {
    struct Case {
        const char* path;
        const char* exec;
    };
    const Case cases[] = {
        {"/usr/local/bin/tovrin", "/usr/local/bin/tovrin"},
        {"/home/ana/.local/opt/tovrin-1.2/bin/tovrin", "/home/ana/.local/opt/tovrin-1.2/bin/tovrin"},
        {"/home/ana/My Apps/bin/tovrin", "\"/home/ana/My Apps/bin/tovrin\""},
        {"/opt/a$b/tovrin", "\"/opt/a\\\\$b/tovrin\""},
        {"/opt/say \"hi\"/tovrin", "\"/opt/say \\\\\"hi\\\\\"/tovrin\""},
        {"/opt/back\\slash/tovrin", "\"/opt/back\\\\\\\\slash/tovrin\""},
        {"/opt/100%/tovrin", "/opt/100%%/tovrin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CommandLineLink::execProgram(c.path), c.exec);
        EXPECT_NE(CommandLineLink::desktopEntry(c.path).find(std::string("\nExec=") + c.exec + " --desktop-launch %u\n"),
                  std::string::npos);
    }
}

// The entry `cmake --install` puts in share/applications is the one `install --cli` writes,
// for the program on the PATH; its actions start and stop recordings through the links.
TEST(DesktopEntryTests, theInstalledEntryIsTheWrittenOneWithItsActions) {
    const auto installed = readFile(std::filesystem::path(TOVRIN_SOURCE_DIR) / "share/applications/tovrin.desktop");
    ASSERT_TRUE(installed);
    EXPECT_EQ(*installed, CommandLineLink::desktopEntry("tovrin"));
    EXPECT_NE(installed->find("\nActions=record-screen;record-window;record-audio;stop-recording;\n"), std::string::npos);
    EXPECT_NE(installed->find("\n[Desktop Action record-window]\nName=Record App or Window…\n"
                              "Name[es]=Grabar app o ventana…\nExec=tovrin --desktop-launch --launcher-action tovrin://record/pick\n"),
              std::string::npos)
        << *installed;
    EXPECT_NE(installed->find("\nExec=tovrin --desktop-launch --launcher-action tovrin://record/stop\n"), std::string::npos);
    // The Spanish names are the interface's own.
    const StringTable spanish = readStringTable(spanishStringsFile());
    std::istringstream lines(*installed);
    std::string name;
    int named = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Name=")) name = line.substr(5);
        if (!line.starts_with("Name[es]=") || name == "Tovrin") continue;
        ++named;
        const auto found = spanish.find(name);
        ASSERT_NE(found, spanish.end()) << name;
        EXPECT_EQ(line.substr(9), found->second) << name;
    }
    EXPECT_EQ(named, 4);
}

TEST_F(LinkFixture, aFileIsReplacedOnlyWhenTheUserSaysSo) {
    for (const char* answer : {"no\n", "\n", "", "maybe\n"}) {
        SCOPED_TRACE(answer);
        writeFileAtomically(bin / "orvel", "old");
        EXPECT_EQ(exitCodeOf([&] { install(true, answer); }), 0);
        EXPECT_EQ(readFile(bin / "orvel"), "old");
        EXPECT_NE(out.str().find("left " + (bin / "orvel").string() + " as it was"), std::string::npos);
    }
    for (const char* answer : {"y\n", "YES\n", "  Yes \t\n"}) {
        SCOPED_TRACE(answer);
        std::filesystem::remove(bin / "orvel");
        writeFileAtomically(bin / "orvel", "old");
        install(true, answer);
        EXPECT_EQ(std::filesystem::read_symlink(bin / "orvel"), target);
    }
}

TEST_F(LinkFixture, withoutATerminalNothingIsReplaced) {
    LogCapture log;
    writeFileAtomically(bin / "orvel", "old");
    EXPECT_EQ(exitCodeOf([&] { install(false); }), 1);
    EXPECT_EQ(readFile(bin / "orvel"), "old");
    EXPECT_TRUE(log.contains((bin / "orvel").string() +
                             " exists (a separate program, likely from an earlier Orvel install). Not replacing it "
                             "without a terminal to ask on."));
}

TEST_F(LinkFixture, aFolderInTheWayStopsBeforeTheFormerName) {
    LogCapture log;
    std::filesystem::create_directories(bin / "tovrin" / "inside");
    EXPECT_EQ(exitCodeOf([&] { install(true, "y\ny\n"); }), 1);
    EXPECT_TRUE(std::filesystem::exists(bin / "tovrin" / "inside"));
    EXPECT_FALSE(Paths::fileType(bin / "orvel"));
    EXPECT_TRUE(log.contains(" is not a file or a link; remove it yourself, then run this again."));
}

TEST_F(LinkFixture, theProgramAtTheLinkPathIsLeftAlone) {
    const auto installedHere = bin / "tovrin";
    writeFileAtomically(installedHere, "program", 0755);
    CommandLineLink::installFromTerminal(installedHere, bin, applications, mimeapps, terminal(false));
    EXPECT_EQ(Paths::fileType(installedHere), Paths::FileType::regular);
    EXPECT_NE(out.str().find("is this program itself; nothing to link"), std::string::npos);
    EXPECT_EQ(std::filesystem::read_symlink(bin / "orvel"), installedHere);
}

TEST_F(LinkFixture, aMissingOrReadOnlyFolderGivesTheSudoLine) {
    LogCapture log;
    const auto quoted = folder / "it's" / "tovrin";
    std::filesystem::create_directories(quoted.parent_path());
    writeFileAtomically(quoted, "program", 0755);
    EXPECT_EQ(exitCodeOf([&] {
                  CommandLineLink::installFromTerminal(quoted, folder / "no-such-bin", applications, mimeapps,
                                                       terminal(false));
              }),
              1);
    EXPECT_TRUE(log.contains((folder / "no-such-bin").string() + " is not writable. Run:\n  sudo '" +
                             (folder / "it'\\''s" / "tovrin").string() + "' install --cli"));
    if (::geteuid() != 0) {
        std::filesystem::permissions(bin, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_EQ(exitCodeOf([&] { install(false); }), 1);
        std::filesystem::permissions(bin, std::filesystem::perms::owner_all);
    }
}

TEST_F(LinkFixture, withoutAnInstalledTreeNothingIsLinked) {
    LogCapture log;
    EXPECT_EQ(
        exitCodeOf([&] {
            CommandLineLink::installFromTerminal(std::nullopt, bin, applications, mimeapps, terminal(false));
        }),
        1);
    EXPECT_TRUE(std::filesystem::is_empty(bin));
    EXPECT_TRUE(log.contains("the tovrin command links to an installed Tovrin"));
}

TEST_F(LinkFixture, uninstallRemovesOnlyItsOwnLinks) {
    install(false);
    std::filesystem::remove(bin / "orvel");
    std::filesystem::create_symlink("/usr/bin/true", bin / "orvel");
    CommandLineLink::uninstall(target, bin, applications, mimeapps, out);
    EXPECT_FALSE(Paths::fileType(bin / "tovrin"));
    EXPECT_EQ(std::filesystem::read_symlink(bin / "orvel"), "/usr/bin/true");
    EXPECT_FALSE(Paths::fileType(applications / "tovrin.desktop"));
    EXPECT_EQ(readFile(mimeapps), "") << "the handler entries the install added are gone";
}

// The user's default applications: the install makes the desktop entry the handler of each
// scheme, replacing another program's claim and keeping every other line; the removal takes
// out only the entries that name the desktop entry.
TEST(LinkHandlerTests, mimeappsListGainsAndLosesOnlyTheSchemeHandlers) {
    const std::string ours = "x-scheme-handler/tovrin=tovrin.desktop\n"
                             "x-scheme-handler/orvel-codex=tovrin.desktop\n"
                             "x-scheme-handler/tovrin-auth=tovrin.desktop\n";
    struct Case {
        const char* name;
        std::string before;
        std::string installed;
        std::string removed;
    };
    const Case cases[] = {
        {"no file yet", "", "[Default Applications]\n" + ours, ""},
        {"other groups and defaults are kept",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\ntext/html=firefox.desktop\n",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n" + ours +
             "text/html=firefox.desktop\n",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\ntext/html=firefox.desktop\n"},
        {"another program's claim is replaced, and not given back",
         "[Default Applications]\nx-scheme-handler/tovrin = other.desktop\n",
         "[Default Applications]\nx-scheme-handler/orvel-codex=tovrin.desktop\n"
         "x-scheme-handler/tovrin-auth=tovrin.desktop\nx-scheme-handler/tovrin=tovrin.desktop\n",
         ""},
        {"a group without defaults is added after the others", "[Added Associations]\ntext/plain=gedit.desktop;",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n" + ours,
         "[Added Associations]\ntext/plain=gedit.desktop;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string installed = CommandLineLink::withLinkHandlers(c.before);
        EXPECT_EQ(installed, c.installed);
        EXPECT_EQ(CommandLineLink::withLinkHandlers(installed), installed) << "a second install changes nothing";
        EXPECT_EQ(CommandLineLink::withoutLinkHandlers(installed), c.removed);
    }
    const std::string theirs = "[Default Applications]\nx-scheme-handler/tovrin=other.desktop\n";
    EXPECT_EQ(CommandLineLink::withoutLinkHandlers(theirs), theirs) << "another program's handler stays";
}

TEST(SingleQuotingTests, quotesForAShell) {
    EXPECT_EQ(CommandLineLink::singleQuoted("/opt/Tovrin/bin/tovrin"), "'/opt/Tovrin/bin/tovrin'");
    EXPECT_EQ(CommandLineLink::singleQuoted("/it's"), "'/it'\\''s'");
}

} // namespace
} // namespace tovrin
