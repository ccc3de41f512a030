#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {

// The feedback message that the status menu's feedback action prepares in the user's own
// mail application: a subject with the version, a body that leaves room for the user's words
// and ends with the program, system and machine versions, and on request a redacted copy of
// the latest error log as an attachment. The program sends nothing itself. The address is a
// build setting; a build without one says that feedback is not configured and composes nothing.
namespace FeedbackMail {

inline constexpr const char* logCopyName = "Tovrin log.txt";
inline constexpr std::size_t logCopyLines = 2000;

// What the feedback alert answered.
struct Answer {
    bool write = false;  // "Write Email"
    bool attach = false; // the log check box
};

// The alert's texts. Without an address: a notice with "OK" alone and no check box.
struct Prompt {
    std::string title;
    std::string text;
    std::vector<std::string> buttons;
    std::string checkBox;
};
Prompt prompt(const std::string& supportAddress);

// The address this build was given (the TOVRIN_SUPPORT_EMAIL build setting); may be empty.
std::string buildSupportAddress();

struct Services {
    std::string supportAddress = buildSupportAddress();
    Paths::Environment environment = Paths::processEnvironment;
    std::filesystem::path dmiFolder = "/sys/class/dmi/id";
    std::filesystem::path osRelease = "/etc/os-release";
    // Starts a program with arguments (the first is its path); false when it could not start.
    std::function<bool(const std::vector<std::string>& arguments)> launch;
    // Finds a program on $PATH.
    std::function<std::optional<std::filesystem::path>(const std::string& name)> findProgram;
};
Services systemServices();

// Shows the alert through `ask` and, on "Write Email", composes the mail; with no address,
// only the notice.
void send(const std::function<Answer(const Prompt&)>& ask, const Services& services = systemServices());

// Opens the mail: with a log copy through xdg-email with the copy attached; else (or when
// xdg-email is missing) a mailto address, revealing the copy's folder when there is one.
void compose(bool attachLog, const Services& services = systemServices());

// The body: two empty lines, "—", "Tovrin <version>", the system line, the machine model when
// known, and "Log attached." when a log copy exists; no line feed at the end.
std::string body(const std::string& version, const std::string& system, const std::optional<std::string>& model,
                 bool logAttached);

// "mailto:<address>?subject=…&body=…", every character but the unreserved ones escaped, so
// that a "+" arrives as "%2B".
std::string mailtoURL(const std::string& address, const std::string& subject, const std::string& body);

// The last 2000 lines of "tovrin.err.log" in the logs folder, redacted, written as
// "Tovrin log.txt" into a new private folder (0700) for short-lived files. None, with a
// warning, when the log cannot be read or the copy cannot be written.
std::optional<std::filesystem::path> copyLatestLog(const Paths::Environment& environment = Paths::processEnvironment);

// `text` without its leading lines, keeping the last `count` lines.
std::string lastLines(const std::string& text, std::size_t count);

// The machine's vendor and product names from the firmware tables; none when unknown.
std::optional<std::string> hardwareModel(const std::filesystem::path& dmiFolder = "/sys/class/dmi/id");

// The system's name and version and the kernel release ("Debian GNU/Linux 12 (bookworm),
// Linux 6.1.0").
std::string systemVersion(const std::filesystem::path& osRelease = "/etc/os-release");

} // namespace FeedbackMail
} // namespace tovrin
