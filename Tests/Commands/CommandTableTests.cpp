#include "orvel/CommandTable.hpp"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <sstream>

#include "OrvelCore/Foundation/SilentExit.hpp"
#include "OrvelCore/Foundation/StartupFailure.hpp"
#include "Support/LogCapture.hpp"
#include "orvel/ProgramEntry.hpp"
#include "orvel/RunCommand.hpp"

namespace tovrin {
namespace {

using Arguments = std::vector<std::string>;

// A table with the `run` command whose actions only record what they were asked.
class Table {
public:
    explicit Table(std::string version = "dev")
        : m_table(std::move(version)) {
        RunCommand::add(m_table,
                        {
                            .claimSingleInstance =
                                [this] {
                                    ++claims;
                                    return claimSucceeds;
                                },
                            .runDaemon =
                                [this](const DaemonOptions& options) {
                                    started = options;
                                    if (daemon) daemon();
                                },
                            .presentStartupFailure =
                                [this](const StartupFailure& failure) { presented.push_back(failure.errorCase()); },
                        });
    }

    CLI::App& add(const std::string& name, const std::string& abstract, CommandTable::Visibility visibility,
                  std::function<void()> run) {
        return m_table.add(name, abstract, visibility, std::move(run));
    }

    int run(const Arguments& arguments) {
        output.str({});
        error.str({});
        return m_table.run(arguments, output, error);
    }

    bool claimSucceeds = true;
    std::function<void()> daemon;
    int claims = 0;
    std::optional<DaemonOptions> started;
    std::vector<StartupFailure::Case> presented;
    std::ostringstream output;
    std::ostringstream error;

private:
    CommandTable m_table;
};

const DaemonOptions defaults{
    .skipDoctor = false,
    .debugHotkey = false,
    .dumpWav = false,
    .noOverlay = false,
    .model = std::nullopt,
    .injectMode = InjectMode::paste,
    .captureMode = CaptureMode::hal,
    .hotkey = std::nullopt,
};

DaemonOptions with(std::function<void(DaemonOptions&)> change) {
    auto options = defaults;
    change(options);
    return options;
}

TEST(CommandTable, parsesTheRunCommandAndItsDefaults) {
    struct Case {
        const char* name;
        Arguments arguments;
        DaemonOptions expected;
    };
    const Case cases[] = {
        {"a bare list runs run with every default", {}, defaults},
        {"run named", {"run"}, defaults},
        {"an option without a command goes to run", {"--skip-doctor"}, with([](auto& o) { o.skipDoctor = true; })},
        {"every option",
         {"run", "--skip-doctor", "--debug-hotkey", "--dump-wav", "--no-overlay", "--model", "small", "--inject-mode",
          "type-unicode", "--capture", "prepared", "--hotkey", "right-option"},
         DaemonOptions{true, true, true, true, "small", InjectMode::typeUnicode, CaptureMode::prepared,
                       HotkeyKey::rightOption}},
        {"a value after an equals sign", {"--model=tiny"}, with([](auto& o) { o.model = "tiny"; })},
        {"engine capture", {"--capture", "engine"}, with([](auto& o) { o.captureMode = CaptureMode::engine; })},
        {"the fn key", {"run", "--hotkey", "fn"}, with([](auto& o) { o.hotkey = HotkeyKey::fn; })},
        {"the application road", applicationRoadArguments(), with([](auto& o) { o.skipDoctor = true; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table table;
        EXPECT_EQ(table.run(c.arguments), 0) << table.error.str();
        ASSERT_TRUE(table.started);
        EXPECT_EQ(*table.started, c.expected);
        EXPECT_EQ(table.claims, 1);
    }
}

TEST(CommandTable, endsUsageAndValidationErrorsWithSixtyFour) {
    struct Case {
        const char* name;
        Arguments arguments;
        const char* message;
    };
    const Case cases[] = {
        {"values are case-sensitive", {"run", "--inject-mode", "Paste"}, "expected one of: paste, type-unicode"},
        {"capture outside its list", {"--capture", "HAL"}, "expected one of: engine, hal, prepared"},
        {"hotkey outside its list",
         {"--hotkey", "caps-lock"},
         "expected one of: fn, left-option, right-option, left-command, right-command, left-control, right-control, "
         "left-shift, right-shift"},
        {"an option run does not have", {"run", "--verbose"}, "--verbose"},
        {"a missing value", {"run", "--model"}, "--model"},
        {"an unexpected argument", {"run", "extra"}, "extra"},
        {"a command this build does not have", {"record"}, "record"},
        {"a lone -AppleLanguages is not removed", withoutAppleLanguages({"run", "-AppleLanguages"}), "-AppleLanguages"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table table;
        EXPECT_EQ(table.run(c.arguments), 64);
        EXPECT_FALSE(table.started) << "the command does not run";
        const auto error = table.error.str();
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_NE(error.find("Usage: tovrin"), std::string::npos) << error;
        EXPECT_TRUE(table.output.str().empty());
    }
}

TEST(CommandTable, aNestedCommandsComplaintShowsItsOwnUsage) {
    CommandTable table("dev");
    auto& group = table.add("models", "Models.", CommandTable::Visibility::shown, [] {});
    std::string id;
    group.add_subcommand("download", "Download one.")->add_option("id", id)->required();
    std::ostringstream output, error;
    EXPECT_EQ(table.run({"models", "download"}, output, error), 64);
    EXPECT_NE(error.str().find("Usage: tovrin models download"), std::string::npos) << error.str();
    EXPECT_NE(error.str().find("See 'tovrin models download --help'"), std::string::npos) << error.str();
}

TEST(CommandTable, helpAndVersionEndWithZero) {
    const Arguments requests[] = {{"--help"}, {"-h"}, {"help"}, {"help", "run"}, {"run", "--help"}, {"--version"}};
    for (const auto& arguments : requests) {
        SCOPED_TRACE(arguments.front() + (arguments.size() > 1 ? " " + arguments[1] : ""));
        Table table;
        EXPECT_EQ(table.run(arguments), 0);
        EXPECT_FALSE(table.started);
        EXPECT_FALSE(table.output.str().empty());
        EXPECT_TRUE(table.error.str().empty());
    }
}

// A mistyped command or option is named as such, with the nearest name when one is close,
// rather than handed to `run` as its argument.
TEST(CommandTable, aTypoIsRefusedWithTheNearestName) {
    struct Case {
        Arguments arguments;
        const char* message;
    };
    const Case cases[] = {
        {{"recrod"}, "unknown command 'recrod'. Did you mean 'record'?"},
        {{"modles", "list"}, "unknown command 'modles'. Did you mean 'models'?"},
        {{"--versoin"}, "unknown option '--versoin'. Did you mean '--version'?"},
        {{"--skip-docter"}, "unknown option '--skip-docter'. Did you mean '--skip-doctor'?"},
        {{"--hotky=fn"}, "unknown option '--hotky'. Did you mean '--hotkey'?"},
        {{"nosuch"}, "unknown command 'nosuch'.\n"},
        {{"help", "nosuch"}, "unknown command 'nosuch'.\n"},
        {{"help", "recod"}, "unknown command 'recod'. Did you mean 'record'?"},
        {{"secret"}, "unknown command 'secret'.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        Table table;
        table.add("record", "Record.", CommandTable::Visibility::shown, [] {});
        table.add("models", "Models.", CommandTable::Visibility::shown, [] {})
            .add_subcommand("list", "List them.");
        table.add("secrets", "A developer's.", CommandTable::Visibility::hidden, [] {});
        EXPECT_EQ(table.run(c.arguments), 64);
        EXPECT_FALSE(table.started);
        EXPECT_NE(table.error.str().find("Error: " + std::string(c.message)), std::string::npos) << table.error.str();
        EXPECT_NE(table.error.str().find("Usage: tovrin [OPTIONS]"), std::string::npos) << table.error.str();
        EXPECT_EQ(table.error.str().find("secrets"), std::string::npos) << "a hidden command stays hidden";
    }
}

// Below the first word too, a mistyped command of a group or option of a command is named as
// such, with the nearest name when one is close, and with the usage of the command it was typed for.
TEST(CommandTable, aTypoBelowTheFirstWordIsRefusedWithTheNearestName) {
    struct Case {
        const char* name;
        Arguments arguments;
        const char* message;
        const char* usage;
    };
    const Case cases[] = {
        {"a group's command", {"models", "lst"}, "unknown command 'lst'. Did you mean 'list'?", "tovrin models"},
        {"a swap of two letters", {"team", "lsit"}, "unknown command 'lsit'. Did you mean 'list'?", "tovrin team"},
        {"nothing near", {"models", "frobnicate"}, "unknown command 'frobnicate'.\n", "tovrin models"},
        {"a hidden command is never named", {"models", "secre"}, "unknown command 'secre'.\n", "tovrin models"},
        {"a command's option", {"notes", "--engin", "transcript.md"}, "unknown option '--engin'. Did you mean '--engine'?",
         "tovrin notes"},
        {"an option with its value after an equals sign", {"notes", "transcript.md", "--engin=codex"},
         "unknown option '--engin'. Did you mean '--engine'?", "tovrin notes"},
        {"before a missing argument", {"notes", "--engin"}, "unknown option '--engin'. Did you mean '--engine'?",
         "tovrin notes"},
        {"instead of the required option it was meant to be",
         {"team", "setup", "--endpont", "https://example.test"},
         "unknown option '--endpont'. Did you mean '--endpoint'?", "tovrin team setup"},
        {"a hidden option is never named", {"team", "setup", "--endpoint", "e", "--secret-onl"},
         "unknown option '--secret-onl'.\n", "tovrin team setup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandTable table("dev");
        bool ran = false;
        auto& models = table.add("models", "Models.", CommandTable::Visibility::shown, [] {});
        models.add_subcommand("list", "List them.");
        models.add_subcommand("download", "Download one.");
        models.add_subcommand("secret", "A developer's.")->group("");
        std::string transcript, engine, endpoint;
        bool secretOnly = false;
        auto& notes = table.add("notes", "Notes.", CommandTable::Visibility::shown, [&] { ran = true; });
        notes.add_option("transcript", transcript)->required();
        notes.add_option("--engine", engine);
        auto& team = table.add("team", "Team.", CommandTable::Visibility::shown, [&] { ran = true; });
        team.add_subcommand("list", "List it.");
        auto* setup = team.add_subcommand("setup", "Set it up.");
        setup->add_option("--endpoint", endpoint)->required();
        setup->add_flag("--secret-only", secretOnly)->group("");
        std::ostringstream output, error;
        EXPECT_EQ(table.run(c.arguments, output, error), 64);
        EXPECT_FALSE(ran);
        EXPECT_NE(error.str().find("Error: " + std::string(c.message)), std::string::npos) << error.str();
        EXPECT_NE(error.str().find("Usage: " + std::string(c.usage)), std::string::npos) << error.str();
        EXPECT_EQ(error.str().find("required"), std::string::npos) << error.str();
    }
}

// A group named alone shows its help under the program's name.
TEST(CommandTable, aGroupAloneShowsItsHelp) {
    Table table;
    table.add("models", "Models.", CommandTable::Visibility::shown, [] {})
        .add_subcommand("list", "List them.");
    EXPECT_EQ(table.run({"models"}), 0);
    EXPECT_NE(table.output.str().find("Usage: tovrin models"), std::string::npos) << table.output.str();
    EXPECT_NE(table.output.str().find("List them."), std::string::npos) << table.output.str();
}

TEST(CommandTable, printsTheVersionItIsGiven) {
    Table development;
    development.run({"--version"});
    EXPECT_EQ(development.output.str(), "dev\n");
    Table installed("1.4.2");
    installed.run({"--version"});
    EXPECT_EQ(installed.output.str(), "1.4.2\n");
}

TEST(CommandTable, helpNamesTheCommandsAndTheirOptions) {
    Table table;
    table.run({"--help"});
    const auto root = table.output.str();
    EXPECT_NE(root.find(CommandTable::abstract), std::string::npos) << root;
    EXPECT_NE(root.find("right Ctrl by default"), std::string::npos);
    EXPECT_NE(root.find("run"), std::string::npos);
    EXPECT_NE(root.find("Run the daemon (default)."), std::string::npos);

    table.run({"help", "run"});
    const auto run = table.output.str();
    const char* texts[] = {
        "Skip permission checks at startup.",
        "Print each modifier change the hotkey tap sees (debug).",
        "Write each capture to ~/.cache/tovrin/last-capture.wav for inspection.",
        "Disable the on-screen recording overlay.",
        "Model id to use. Defaults to the recommended model.",
        "How text is inserted: paste (default; borrows the clipboard and restores it) or type-unicode.",
        // The values settings files keep, each with what it is on Linux.
        "How dictation opens the microphone on PulseAudio: engine records through the blocking API on a thread of "
        "its own; hal (the default) opens a record stream at each start; prepared keeps one open between "
        "dictations, so the first words come sooner.",
        "Push-to-talk key for this run only, overriding Settings: fn (only where the keyboard reports its Fn key), "
        "left-option (left Alt), right-option (right Alt), left-command (left Super), right-command (right Super), "
        "left-control (left Ctrl), right-control (right Ctrl, the default), left-shift (left Shift), right-shift "
        "(right Shift).",
    };
    for (const char* text : texts)
        EXPECT_NE(run.find(text), std::string::npos) << text;
    // The help lists the options in the order they are declared.
    EXPECT_LT(run.find("--skip-doctor"), run.find("--debug-hotkey"));
    EXPECT_LT(run.find("--model <model>"), run.find("--inject-mode <inject-mode>"));
    EXPECT_LT(run.find("--capture <capture>"), run.find("--hotkey <hotkey>"));
}

TEST(CommandTable, aSecondInstanceFromATerminalEndsWithOne) {
    LogCapture log;
    Table table;
    table.claimSucceeds = false;
    EXPECT_EQ(table.run({}), 1);
    EXPECT_FALSE(table.started);
    EXPECT_EQ(log.lines(), std::vector<std::string>{RunCommand::alreadyRunning});
    EXPECT_TRUE(table.error.str().empty()) << "no further message";
}

TEST(CommandTable, startupFailuresAreLoggedShownAndEndWithTheirCode) {
    const auto error = std::make_exception_ptr(std::runtime_error("no tap"));
    const std::pair<StartupFailure, int> cases[] = {
        {StartupFailure::unknownModel("tiny"), 0},     {StartupFailure::warmupFailed(error), 1},
        {StartupFailure::hotkeyUnavailable(error), 1}, {StartupFailure::microphoneDenied(), 0},
        {StartupFailure::noModelsRegistered(), 0},     {StartupFailure::checksFailed(), 1},
    };
    for (const auto& [failure, exitCode] : cases) {
        SCOPED_TRACE(failure.message());
        LogCapture log;
        Table table;
        table.daemon = [failure = failure] { throw failure; };
        EXPECT_EQ(table.run({"run"}), exitCode);
        EXPECT_EQ(log.lines(), std::vector<std::string>{failure.message()});
        EXPECT_EQ(table.presented, std::vector<StartupFailure::Case>{failure.errorCase()});
        EXPECT_TRUE(table.error.str().empty());
    }
}

TEST(CommandTable, aSilentExitEndsWithItsCodeAndOtherErrorsWithOne) {
    Table silent;
    silent.daemon = [] { throw SilentExit(3); };
    EXPECT_EQ(silent.run({}), 3);
    EXPECT_TRUE(silent.error.str().empty());
    EXPECT_TRUE(silent.output.str().empty());

    Table failing;
    failing.daemon = [] { throw std::runtime_error("the settings store broke"); };
    EXPECT_EQ(failing.run({}), 1);
    EXPECT_EQ(failing.error.str(), "Error: the settings store broke\n");
}

TEST(CommandTable, listsCommandsInTheirOrderAndLeavesHiddenOnesOut) {
    CommandTable table("dev");
    std::vector<std::string> ran;
    table.add("first", "The default.", CommandTable::Visibility::shown, [&] { ran.push_back("first"); });
    table.add("second", "Shown second.", CommandTable::Visibility::shown, [&] { ran.push_back("second"); });
    table.add("developer", "A developer tool.", CommandTable::Visibility::hidden, [&] { ran.push_back("developer"); });
    std::ostringstream output;
    std::ostringstream error;

    ASSERT_EQ(table.run({"--help"}, output, error), 0);
    const auto help = output.str();
    EXPECT_LT(help.find("first"), help.find("second"));
    EXPECT_EQ(help.find("developer"), std::string::npos) << help;

    EXPECT_EQ(table.run({"developer"}, output, error), 0);
    EXPECT_EQ(table.run({}, output, error), 0);
    EXPECT_EQ(ran, (std::vector<std::string>{"developer", "first"}))
        << "a hidden command runs; a bare list runs the first";
}

TEST(ProgramEntry, removesTheFirstAppleLanguagesAndItsValue) {
    struct Case {
        const char* name;
        Arguments arguments;
        Arguments expected;
    };
    const Case cases[] = {
        {"before a command", {"-AppleLanguages", "(es)", "record"}, {"record"}},
        {"after options", {"run", "--skip-doctor", "-AppleLanguages", "(es)"}, {"run", "--skip-doctor"}},
        {"the last element stays", {"record", "-AppleLanguages"}, {"record", "-AppleLanguages"}},
        {"only the first occurrence",
         {"-AppleLanguages", "(es)", "run", "-AppleLanguages", "(fr)"},
         {"run", "-AppleLanguages", "(fr)"}},
        {"nothing to remove", {"run"}, {"run"}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withoutAppleLanguages(c.arguments), c.expected);
    }

    Table table;
    EXPECT_EQ(table.run(withoutAppleLanguages({"-AppleLanguages", "(es)", "--skip-doctor"})), 0);
    ASSERT_TRUE(table.started);
    EXPECT_TRUE(table.started->skipDoctor);
}

} // namespace
} // namespace tovrin
