#pragma once

#include <exception>
#include <optional>
#include <string>

namespace tovrin {

// An error that carries a sentence for the user. Views show `userMessage()` when an error
// implements this and the sentence is not empty.
class UserFacingError {
public:
    virtual ~UserFacingError() = default;
    virtual std::string userMessage() const = 0;
};

// The user's sentence of a caught error: its `userMessage()` when it has one, else none.
std::optional<std::string> userMessageOf(const std::exception_ptr& error);

// What to say about any error: its user sentence, else its description.
std::string describeError(const std::exception_ptr& error);

// The error's own description (`what()`), whatever sentence it has for the user, for logs;
// "unknown error" for no error or one that is not a std::exception.
std::string exceptionDescription(const std::exception_ptr& error);

} // namespace tovrin
