#pragma once

#include <stdexcept>
#include <string>

#include "OrvelCore/Foundation/UserFacingError.hpp"

namespace tovrin {

// The one error of the task systems, with the sentence the user reads.
class TaskTargetError final : public std::runtime_error, public UserFacingError {
public:
    enum class Case {
        notConnected, // payload: the system's name
        rejected,     // payload: the finished sentence
        expired,      // payload: the system's name
        forbidden,    // payload: the system's name and the finished sentence
        noAnswer,
    };

    static TaskTargetError notConnected(std::string name);
    static TaskTargetError rejected(std::string text);
    static TaskTargetError expired(std::string name);
    static TaskTargetError forbidden(std::string name, std::string text);
    static TaskTargetError noAnswer();

    Case errorCase() const { return m_case; }
    const std::string& name() const { return m_name; }
    const std::string& text() const { return m_text; }
    std::string userMessage() const override;

    bool operator==(const TaskTargetError& other) const {
        return m_case == other.m_case && m_name == other.m_name && m_text == other.m_text;
    }

private:
    TaskTargetError(Case errorCase, std::string name, std::string text);

    Case m_case;
    std::string m_name;
    std::string m_text;
};

} // namespace tovrin
