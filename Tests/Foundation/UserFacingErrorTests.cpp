#include "OrvelCore/Foundation/UserFacingError.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tovrin {
namespace {

class SentenceError : public std::runtime_error, public UserFacingError {
public:
    SentenceError(const char* what, std::string sentence)
        : std::runtime_error(what)
        , m_sentence(std::move(sentence)) {}
    std::string userMessage() const override { return m_sentence; }

private:
    std::string m_sentence;
};

TEST(UserFacingError, usersReadTheSentenceAndLogsTheDescription) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::string described;
        std::string description;
    };
    const Case cases[] = {
        {"a sentence for the user", std::make_exception_ptr(SentenceError("code 7", "Try again.")), "Try again.",
         "code 7"},
        {"an empty sentence", std::make_exception_ptr(SentenceError("code 8", "")), "code 8", "code 8"},
        {"a plain error", std::make_exception_ptr(std::runtime_error("disk full")), "disk full", "disk full"},
        {"not a std::exception", std::make_exception_ptr(42), "unknown error", "unknown error"},
        {"no error", nullptr, "unknown error", "unknown error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describeError(c.error), c.described);
        EXPECT_EQ(exceptionDescription(c.error), c.description);
    }
}

} // namespace
} // namespace tovrin
