#include "orvel/CommandTable.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <optional>
#include <string_view>

#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/SilentExit.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"

namespace tovrin {
namespace {

// The number of single-character edits, or swaps of two neighbours, that turn one word into
// the other: "recrod" is one from "record".
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The candidate nearest to a mistyped `word`, when one is near enough to be what was meant.
std::optional<std::string> nearest(std::string_view word, const std::vector<std::string>& candidates) {
    std::optional<std::string> best;
    std::size_t bestDistance = std::max<std::size_t>(2, word.size() / 3) + 1;
    for (const auto& candidate : candidates) {
        const std::size_t distance = editDistance(word, candidate);
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

// Every spelling of the options of `command`: "--model", "-h"; with or without the hidden
// ones, which a suggestion never names.
enum class HiddenOptions { included, leftOut };
std::vector<std::string> optionNames(const CLI::App& command, HiddenOptions hidden = HiddenOptions::included) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        if (hidden == HiddenOptions::leftOut && option->get_group().empty()) continue;
        for (const auto& name : option->get_lnames())
            names.push_back("--" + name);
        for (const auto& name : option->get_snames())
            names.push_back("-" + name);
    }
    return names;
}

std::string didYouMean(const std::optional<std::string>& guess) {
    return guess ? " Did you mean '" + *guess + "'?" : std::string();
}

bool isShown(const CLI::App& command) {
    return !command.get_group().empty();
}

// The complaint for the first word, as typed in `arguments`, that `command` took for nothing:
// an option it does not have, or, in a group, a command it does not hold, with the nearest
// name when one is close. None when nothing was left over, or for a stray word of a command
// that is no group, which the parser's own complaint names.
std::optional<std::string> leftOverComplaint(const CLI::App& command, const std::vector<std::string>& arguments) {
    auto leftOver = command.remaining();
    if (leftOver.empty()) return std::nullopt;
    // The parser hands its leftovers back in its own order, not in the order typed.
    const auto typedAt = [&arguments](const std::string& word) {
        return std::find(arguments.begin(), arguments.end(), word) - arguments.begin();
    };
    std::stable_sort(leftOver.begin(), leftOver.end(),
                     [&](const std::string& a, const std::string& b) { return typedAt(a) < typedAt(b); });
    const std::string& word = leftOver.front();
    if (word.starts_with('-') && word != "-" && word != "--") {
        const std::string name = word.substr(0, word.find('='));
        return "unknown option '" + name + "'." + didYouMean(nearest(name, optionNames(command, HiddenOptions::leftOut)));
    }
    const auto groupCommands = command.get_subcommands([](const CLI::App*) { return true; });
    if (groupCommands.empty()) return std::nullopt;
    std::vector<std::string> names;
    for (const CLI::App* member : groupCommands)
        if (isShown(*member)) names.push_back(member->get_name());
    return "unknown command '" + word + "'." + didYouMean(nearest(word, names));
}

} // namespace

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

std::vector<std::string> CommandTable::shownCommandNames() const {
    std::vector<std::string> names;
    for (const Entry& entry : m_commands)
        if (isShown(*entry.command)) names.push_back(entry.command->get_name());
    return names;
}

std::optional<std::string> CommandTable::mistyped(const std::vector<std::string>& arguments) const {
    if (arguments.empty()) return std::nullopt;
    const std::string& first = arguments.front();
    if (first == "help") {
        if (arguments.size() < 2) return std::nullopt;
        if (!namesCommand(arguments[1]))
            return "unknown command '" + arguments[1] + "'." + didYouMean(nearest(arguments[1], shownCommandNames()));
        // Each further word names a command of the group before it.
        const CLI::App* current = m_root->get_subcommand(arguments[1]);
        for (std::size_t index = 2; index < arguments.size(); ++index) {
            const auto members = current->get_subcommands([](const CLI::App*) { return true; });
            const auto named = std::find_if(members.begin(), members.end(), [&](const CLI::App* member) {
                return member->get_name() == arguments[index];
            });
            if (named != members.end()) {
                current = *named;
                continue;
            }
            std::vector<std::string> names;
            for (const CLI::App* member : members)
                if (isShown(*member)) names.push_back(member->get_name());
            return "unknown command '" + arguments[index] + "'." + didYouMean(nearest(arguments[index], names));
        }
        return std::nullopt;
    }
    if (namesCommand(first) || m_commands.empty() || first == "--") return std::nullopt;
    if (!first.starts_with('-')) return "unknown command '" + first + "'." + didYouMean(nearest(first, shownCommandNames()));
    // An option before any command is the root's or the default command's.
    const std::string name = first.substr(0, first.find('='));
    std::vector<std::string> known = optionNames(*m_root);
    const auto own = optionNames(*m_commands.front().command);
    known.insert(known.end(), own.begin(), own.end());
    if (std::find(known.begin(), known.end(), name) != known.end()) return std::nullopt;
    return "unknown option '" + name + "'." + didYouMean(nearest(name, known));
}

bool CommandTable::namesCommand(const std::string& argument) const {
    return std::any_of(m_commands.begin(), m_commands.end(),
                       [&](const Entry& entry) { return entry.command->get_name() == argument; });
}

// The arguments as the parser takes them: "help [command]" becomes a help request, and a
// list whose first element names no command (or is empty) goes to the default command.
std::vector<std::string> CommandTable::routed(std::vector<std::string> arguments) const {
    if (!arguments.empty() && arguments.front() == "help") {
        // What `mistyped` let through names a command and its members: the last one's help.
        if (arguments.size() < 2) return {"--help"};
        std::vector<std::string> path(arguments.begin() + 1, arguments.end());
        path.push_back("--help");
        return path;
    }
    const bool rootRequest =
        !arguments.empty() && (arguments.front() == "-h" || arguments.front() == "--help" ||
                               arguments.front() == "--version" || namesCommand(arguments.front()));
    if (!rootRequest && !m_commands.empty())
        arguments.insert(arguments.begin(), m_commands.front().command->get_name());
    return arguments;
}

int CommandTable::run(std::vector<std::string> arguments, std::ostream& output, std::ostream& error) {
    // A word that names nothing is a typo, not an argument of the default command.
    if (const auto complaint = mistyped(arguments)) {
        error << "Error: " << Log::redact(*complaint) << "\n"
              << m_formatter->make_usage(m_root.get(), "tovrin") << "  See 'tovrin --help' for more help.\n";
        return 64;
    }
    const std::vector<std::string> typed = routed(std::move(arguments));
    auto list = typed;
    std::reverse(list.begin(), list.end()); // the parser takes the list back to front
    try {
        m_root->parse(list);
        for (const Entry& entry : m_commands) {
            if (entry.command->parsed()) {
                // A group named without one of its commands shows its help.
                if (!entry.command->get_subcommands({}).empty() && entry.command->get_subcommands().empty()) {
                    output << m_root->help();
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
        // A word the command took for nothing is named first, with the nearest name, even
        // when the parser complains of something else (a required option that the typo
        // was meant to be). The parser's complaint quotes what was typed, which may hold a secret.
        const auto leftOver = leftOverComplaint(*command, typed);
        error << "Error: " << Log::redact(leftOver ? *leftOver : std::string(failure.what())) << "\n"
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
