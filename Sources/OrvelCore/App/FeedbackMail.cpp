#include "OrvelCore/App/FeedbackMail.hpp"

#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "OrvelCore/Foundation/AppBundle.hpp"
#include "OrvelCore/Foundation/DetachedProcess.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Text.hpp"

#ifndef TOVRIN_SUPPORT_EMAIL
#define TOVRIN_SUPPORT_EMAIL ""
#endif

namespace tovrin::FeedbackMail {
namespace {

std::optional<std::string> firstLineOf(const std::filesystem::path& file) {
    std::ifstream stream(file);
    std::string line;
    if (!stream || !std::getline(stream, line)) return std::nullopt;
    auto text = trimmed(line);
    if (text.empty()) return std::nullopt;
    return text;
}

// Text with every byte that is not unreserved in a URL written as %XX.
std::string percentEncoded(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0f];
        }
    }
    return encoded;
}

std::string subject() {
    return localizedFormat("Tovrin feedback (%@)", {AppBundle::version()});
}

// A new owner-only folder for short-lived files: mkdtemp in $TMPDIR (else /tmp), so that the
// copy never sits under a name another user could have prepared.
std::filesystem::path privateFolder(const Paths::Environment& environment) {
    std::filesystem::path base = environment("TMPDIR").value_or("/tmp");
    if (base.empty()) base = "/tmp";
    std::string pattern = (base / "tovrin-feedback-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    return pattern;
}

} // namespace

std::string buildSupportAddress() {
    return TOVRIN_SUPPORT_EMAIL;
}

Prompt prompt(const std::string& supportAddress) {
    if (supportAddress.empty())
        return {.title = localized("Send Feedback"),
                .text = localized("Feedback by email is not configured in this build."),
                .buttons = {localized("OK")},
                .checkBox = {}};
    return {
        .title = localized("Send Feedback"),
        .text = localizedFormat("Your email app opens with a message to %@ and your Tovrin and system versions. Write "
                                "what happened or what you'd like, and send it from there.",
                                {supportAddress}),
        .buttons = {localized("Write Email"), localized("Cancel")},
        .checkBox = localized("Attach the latest log (what Tovrin did and file names, no recordings or transcripts)"),
    };
}

Services systemServices() {
    return {
        .launch = [](const std::vector<std::string>& arguments) { return spawnDetached(arguments); },
        .findProgram = [](const std::string& name) { return tovrin::findProgram(name); },
    };
}

void send(const std::function<Answer(const Prompt&)>& ask, const Services& services) {
    const Answer answer = ask(prompt(services.supportAddress));
    if (answer.write && !services.supportAddress.empty()) compose(answer.attach, services);
}

void compose(bool attachLog, const Services& services) {
    if (services.supportAddress.empty()) {
        Log::warning("feedback: no support address in this build");
        return;
    }
    const auto copy = attachLog ? copyLatestLog(services.environment) : std::nullopt;
    const std::string text = body(AppBundle::version(), systemVersion(services.osRelease),
                                  hardwareModel(services.dmiFolder), copy.has_value());
    if (copy) {
        if (const auto xdgEmail = services.findProgram("xdg-email")) {
            if (services.launch({xdgEmail->string(), "--subject", subject(), "--body", text, "--attach", copy->string(),
                                 services.supportAddress}))
                return;
        }
    }
    const auto opener = services.findProgram("xdg-open");
    if (!opener) {
        Log::warning("feedback: no xdg-open to open a mail to " + services.supportAddress);
        return;
    }
    services.launch({opener->string(), mailtoURL(services.supportAddress, subject(), text)});
    // The user attaches the copy by hand from its folder.
    if (copy) services.launch({opener->string(), copy->parent_path().string()});
}

std::string body(const std::string& version, const std::string& system, const std::optional<std::string>& model,
                 bool logAttached) {
    std::string text = "\n\n—\nTovrin " + version + "\n" + system;
    if (model) text += "\n" + *model;
    if (logAttached) text += "\n" + localized("Log attached.");
    return text;
}

std::string mailtoURL(const std::string& address, const std::string& mailSubject, const std::string& mailBody) {
    return "mailto:" + address + "?subject=" + percentEncoded(mailSubject) + "&body=" + percentEncoded(mailBody);
}

std::string lastLines(const std::string& text, std::size_t count) {
    std::vector<std::string_view> lines;
    std::string_view rest = text;
    while (true) {
        const auto end = rest.find('\n');
        lines.push_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    const std::size_t first = lines.size() > count ? lines.size() - count : 0;
    std::string joined;
    for (std::size_t index = first; index < lines.size(); ++index) {
        if (index > first) joined += '\n';
        joined += lines[index];
    }
    return joined;
}

std::optional<std::filesystem::path> copyLatestLog(const Paths::Environment& environment) {
    const auto source = Paths::Layout::current(environment).new_.logs / "tovrin.err.log";
    std::optional<std::string> contents;
    try {
        contents = readFile(source);
    } catch (const std::exception&) {
    }
    if (!contents) {
        Log::warning("feedback: no log at " + source.string());
        return std::nullopt;
    }
    // Invalid UTF-8 is replaced, as the log is read as text.
    std::string text;
    text.reserve(contents->size());
    for (std::size_t index = 0; index < contents->size();) {
        const auto byte = static_cast<unsigned char>((*contents)[index]);
        std::size_t length = byte < 0x80           ? 1
                             : (byte >> 5) == 0x6  ? 2
                             : (byte >> 4) == 0xe  ? 3
                             : (byte >> 3) == 0x1e ? 4
                                                   : 0;
        bool valid = length > 0 && index + length <= contents->size();
        for (std::size_t next = 1; valid && next < length; ++next)
            valid = (static_cast<unsigned char>((*contents)[index + next]) >> 6) == 0x2;
        if (!valid) {
            text += "\xEF\xBF\xBD";
            ++index;
            continue;
        }
        text.append(*contents, index, length);
        index += length;
    }
    const std::string redacted = Log::redact(lastLines(text, logCopyLines));
    try {
        const auto folder = privateFolder(environment);
        const auto copy = folder / logCopyName;
        writeFileAtomically(copy, redacted, 0600);
        return copy;
    } catch (const std::exception& failure) {
        Log::warning("feedback: couldn't copy the log: " + std::string(failure.what()));
        return std::nullopt;
    }
}

std::optional<std::string> hardwareModel(const std::filesystem::path& dmiFolder) {
    const auto product = firstLineOf(dmiFolder / "product_name");
    if (!product) return std::nullopt;
    const auto vendor = firstLineOf(dmiFolder / "sys_vendor");
    if (!vendor || product->find(*vendor) != std::string::npos) return product;
    return *vendor + " " + *product;
}

std::string systemVersion(const std::filesystem::path& osRelease) {
    std::string name = "Linux";
    std::ifstream stream(osRelease);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.starts_with("PRETTY_NAME=")) continue;
        std::string value = line.substr(std::strlen("PRETTY_NAME="));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (!value.empty()) name = value;
        break;
    }
    struct utsname system {};
    if (::uname(&system) == 0) name += ", Linux " + std::string(system.release);
    return name;
}

} // namespace tovrin::FeedbackMail
