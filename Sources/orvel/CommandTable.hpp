#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
class Formatter;
} // namespace CLI

namespace tovrin {

// The root command `tovrin` and its subcommands, in the order of the help listing. Each
// command registers itself with `add` (see Commands.cpp) and binds its options to the
// subcommand it gets back; the table parses an argument list, runs the chosen command once
// and turns every outcome into the process exit code.
class CommandTable {
public:
    enum class Visibility { shown, hidden };

    // The root command with the given version (`AppBundle::version()` for the program).
    explicit CommandTable(std::string version);
    ~CommandTable();
    CommandTable(const CommandTable&) = delete;
    CommandTable& operator=(const CommandTable&) = delete;

    static constexpr const char* abstract =
        "Tovrin: record the screen with your voice, and dictate by holding a key (right Ctrl by default).";

    // Adds a subcommand after the ones added before; `run` is called when it was chosen.
    // The first command added is the default one.
    CLI::App& add(const std::string& name, const std::string& abstract, Visibility visibility,
                  std::function<void()> run);

    // Parses `arguments` (program path excluded) and runs the chosen command. Returns 0 after
    // the command, a help text or the version; 64 after a usage or validation error, with its
    // message and the usage on `error`; the code of a SilentExit with no message; 1 after
    // printing any other error.
    int run(std::vector<std::string> arguments, std::ostream& output, std::ostream& error);

private:
    struct Entry {
        CLI::App* command;
        std::function<void()> run;
    };

    std::vector<std::string> routed(std::vector<std::string> arguments) const;
    bool namesCommand(const std::string& argument) const;
    std::vector<std::string> shownCommandNames() const;
    // The complaint for a first argument that names no command and no option of the root or
    // the default command, with the nearest name when one is close; none for a usable list.
    std::optional<std::string> mistyped(const std::vector<std::string>& arguments) const;

    std::shared_ptr<CLI::Formatter> m_formatter;
    std::unique_ptr<CLI::App> m_root;
    std::vector<Entry> m_commands;
};

} // namespace tovrin
