#include "OrvelCore/Dictation/UserDictionary.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

TEST(UserDictionary, example_matches_the_code_then_its_language_part) {
    const std::map<std::string, std::string> examples{
        {"en", "Hello there."}, {"es", ""}, {"es-ES", "Hola desde España."}, {"es_MX", "Hola desde México."}};
    struct Case {
        const char* name;
        std::optional<std::string> code;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"exact", "en", "Hello there."},
        {"upper case", "EN", "Hello there."},
        {"exact with region", "es-es", "Hola desde España."},
        {"empty entry skipped, first key by order", "es", "Hola desde España."},
        {"region cut", "es-AR", "Hola desde España."},
        {"no match", "fr", std::nullopt},
        {"absent", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UserDictionary::example(c.code, examples), c.expected);
    }
}

} // namespace
} // namespace tovrin
