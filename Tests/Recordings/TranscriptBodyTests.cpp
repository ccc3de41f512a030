#include "OrvelCore/Recordings/TranscriptBody.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using Paragraph = TranscriptDocument::Paragraph;

TEST(TranscriptBodyTest, thePlayingParagraphLightsHalfASecondEarly) {
    const std::vector<Paragraph> paragraphs{{0, "a", {}}, {5, "b", {}}, {10, "c", {}}};
    const struct {
        std::optional<double> playing;
        std::optional<std::size_t> index;
    } cases[] = {
        {std::nullopt, std::nullopt}, {9.6, 2}, {9.4, 1}, {0, 0}, {-0.6, std::nullopt}, {-0.5, 0}, {500, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(TranscriptBody::playingParagraph(paragraphs, c.playing), c.index);
    EXPECT_FALSE(TranscriptBody::playingParagraph({}, 3.0));
}

TEST(TranscriptBodyTest, aRenameStartsWithTheNameUnlessItIsANumberedSpeakerOrMe) {
    std::vector<std::pair<std::string, std::string>> renamed;
    TranscriptBody body({}, std::nullopt, [&](const auto& from, const auto& to) { renamed.emplace_back(from, to); },
                        [](const std::string& from, const std::string& to) { return !to.empty() && to != from; });
    const struct {
        const char* speaker;
        const char* field;
    } starts[] = {{"Speaker 3", ""}, {"Me", ""}, {"Ana", "Ana"}, {"Speakers", "Speakers"}, {"Mel", "Mel"}};
    for (const auto& c : starts) {
        body.startRename(c.speaker);
        EXPECT_EQ(body.renaming(), c.speaker);
        EXPECT_EQ(body.newName, c.field) << c.speaker;
        body.cancel();
        EXPECT_FALSE(body.renaming());
    }

    body.startRename("Speaker 1");
    body.newName = "Ana";
    body.commit();
    body.startRename("Ana");
    body.commit(); // the unchanged name is refused and the dialog closes
    EXPECT_FALSE(body.renaming());
    EXPECT_EQ(renamed, (std::vector<std::pair<std::string, std::string>>{{"Speaker 1", "Ana"}}));
}

TEST(TranscriptBodyTest, withoutARenameActionNoDialogOpens) {
    TranscriptBody body({{0, "hi", "Speaker 1"}}, std::nullopt, {}, [](auto&, auto&) { return true; });
    EXPECT_FALSE(body.canStartRename());
    body.startRename("Speaker 1");
    EXPECT_FALSE(body.renaming());
}

} // namespace
} // namespace tovrin
