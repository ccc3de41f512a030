#include "OrvelCore/Tasks/TaskTargetError.hpp"

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {
namespace {

std::string messageOf(TaskTargetError::Case errorCase, const std::string& name, const std::string& text) {
    switch (errorCase) {
    case TaskTargetError::Case::notConnected: return localizedFormat("Connect %@ in Settings first", {name});
    case TaskTargetError::Case::rejected: return text;
    case TaskTargetError::Case::expired:
        return localizedFormat("%@ refused the token: reconnect it in Settings", {name});
    case TaskTargetError::Case::forbidden: return text;
    case TaskTargetError::Case::noAnswer: return localized("The tool didn\u2019t answer");
    }
    return text;
}

} // namespace

TaskTargetError::TaskTargetError(Case errorCase, std::string name, std::string text)
    : std::runtime_error(messageOf(errorCase, name, text)), m_case(errorCase), m_name(std::move(name)),
      m_text(std::move(text)) {}

TaskTargetError TaskTargetError::notConnected(std::string name) { return {Case::notConnected, std::move(name), {}}; }
TaskTargetError TaskTargetError::rejected(std::string text) { return {Case::rejected, {}, std::move(text)}; }
TaskTargetError TaskTargetError::expired(std::string name) { return {Case::expired, std::move(name), {}}; }
TaskTargetError TaskTargetError::forbidden(std::string name, std::string text) {
    return {Case::forbidden, std::move(name), std::move(text)};
}
TaskTargetError TaskTargetError::noAnswer() { return {Case::noAnswer, {}, {}}; }

std::string TaskTargetError::userMessage() const { return messageOf(m_case, m_name, m_text); }

} // namespace tovrin
