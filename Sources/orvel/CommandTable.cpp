#include "orvel/CommandTable.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/SilentExit.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"

namespace tovrin {

CommandTable::CommandTable(std::string version)
    : m_formatter(std::make_shared<CLI::Formatter>())
    , m_root(std::make_unique<CLI::App>(abstract, "tovrin")) {
    m_root->formatter(m_formatter);
    m_root->set_version_flag("--version", std::move(version), "Show the version.");
    m_root->set_help_flag("-h,--help", "Show help information.");
    m_root->require_subcommand(0, 1);
    m_root->footer("See 'tovrin help <subcommand>' for detailed help.");
}

CommandTable::~CommandTable() = default;

CLI::App& CommandTable::add(const std::string& name, const std::string& commandAbstract, Visibility visibility,
                            std::function<void()> run) {
    CLI::App* command = m_root->add_subcommand(name, commandAbstract);
    command->set_help_flag("-h,--help", "Show help information.");
    command->footer("");
    if (visibility == Visibility::hidden) command->group("");
    m_commands.push_back({command, std::move(run)});
    return *command;
}

bool CommandTable::namesCommand(const std::string& argument) const {
    return std::any_of(m_commands.begin(), m_commands.end(),
                       [&](const Entry& entry) { return entry.command->get_name() == argument; });
}

// The arguments as the parser takes them: "help [command]" becomes a help request, and a
// list whose first element names no command (or is empty) goes to the default command.
std::vector<std::string> CommandTable::routed(std::vector<std::string> arguments) const {
    if (!arguments.empty() && arguments.front() == "help") {
        if (arguments.size() > 1 && namesCommand(arguments[1])) return {arguments[1], "--help"};
        return {"--help"};
    }
    const bool rootRequest =
        !arguments.empty() && (arguments.front() == "-h" || arguments.front() == "--help" ||
                               arguments.front() == "--version" || namesCommand(arguments.front()));
    if (!rootRequest && !m_commands.empty())
        arguments.insert(arguments.begin(), m_commands.front().command->get_name());
    return arguments;
}

int CommandTable::run(std::vector<std::string> arguments, std::ostream& output, std::ostream& error) {
    auto list = routed(std::move(arguments));
    std::reverse(list.begin(), list.end()); // the parser takes the list back to front
    try {
        m_root->parse(list);
        for (const Entry& entry : m_commands) {
            if (entry.command->parsed()) {
                // A group named without one of its commands shows its help.
                if (!entry.command->get_subcommands({}).empty() && entry.command->get_subcommands().empty()) {
                    output << entry.command->help();
                    return 0;
                }
                entry.run();
                return 0;
            }
        }
        output << m_root->help();
        return 0;
    } catch (const CLI::CallForHelp&) {
        output << m_root->help();
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        output << m_root->help("", CLI::AppFormatMode::All);
        return 0;
    } catch (const CLI::CallForVersion& version) {
        output << version.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& failure) {
        // The deepest command named: a nested command's complaint shows its own usage.
        const CLI::App* command = m_root.get();
        std::string name = "tovrin";
        for (auto chosen = m_root->get_subcommands(); !chosen.empty(); chosen = chosen.front()->get_subcommands()) {
            command = chosen.front();
            name += " " + command->get_name();
        }
        // The parser's complaint quotes what was typed, which may hold a secret.
        error << "Error: " << Log::redact(failure.what()) << "\n"
              << m_formatter->make_usage(command, name) << "  See '" << name << " --help' for more help.\n";
        return 64;
    } catch (const SilentExit& exit) {
        return exit.code;
    } catch (...) {
        error << "Error: " << Log::redact(describeError(std::current_exception())) << "\n";
        return 1;
    }
}

} // namespace tovrin
