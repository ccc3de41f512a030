#include "OrvelCore/Dictation/PasteboardSession.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Dictation/TextInjector.hpp"
#include "Support/FakePasteboard.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

const PasteboardSnapshot image{{{{"image/png", "PNG..."}, {"image/tiff", "TIFF..."}}}};

class PasteboardSessionTest : public ::testing::Test {
protected:
    ManualMainQueue queue;
    FakePasteboard pasteboard;
    FakeKeyboardSynthesis keys{&pasteboard};
    PasteboardSession session{pasteboard, keys, queue};
    LogCapture log;
};

TEST_F(PasteboardSessionTest, pastesAndGivesTheUsersClipboardBackAQuarterSecondLater) {
    pasteboard.contents = image;
    EXPECT_EQ(session.paste("hello"), PasteboardSession::PasteResult::pasted);
    EXPECT_EQ(keys.received, "hello");
    EXPECT_EQ(pasteboard.markers, (std::vector{PasteboardMarker::transient, PasteboardMarker::concealed}));
    queue.advanceBy(249ms);
    EXPECT_EQ(pasteboard.text(), "hello");
    queue.advanceBy(1ms);
    EXPECT_EQ(pasteboard.contents, image);
}

TEST_F(PasteboardSessionTest, twoQuickPastesRestoreTheUsersOwnContentsOnce) {
    pasteboard.contents = image;
    session.paste("first");
    queue.advanceBy(100ms);
    session.paste("second");
    queue.advanceBy(249ms);
    EXPECT_EQ(pasteboard.restores, 0);
    queue.advanceBy(1ms);
    EXPECT_EQ(pasteboard.restores, 1);
    EXPECT_EQ(pasteboard.contents, image);
    EXPECT_EQ(keys.received, "firstsecond");
}

TEST_F(PasteboardSessionTest, aCopyByTheUserDuringThePasteIsKept) {
    pasteboard.contents = image;
    session.paste("hello");
    queue.advanceBy(100ms);
    pasteboard.userCopies("mine");
    queue.advanceBy(200ms);
    EXPECT_EQ(pasteboard.text(), "mine");
    EXPECT_TRUE(log.contains("  clipboard changed during paste; not restoring"));
}

TEST_F(PasteboardSessionTest, aCopyAfterAPasteStaysAndCancelsTheRestore) {
    pasteboard.contents = image;
    session.paste("hello");
    queue.advanceBy(100ms);
    session.copy("moved");
    EXPECT_EQ(pasteboard.markers, std::vector{PasteboardMarker::concealed});
    queue.advanceBy(1s);
    EXPECT_EQ(pasteboard.text(), "moved");
    EXPECT_EQ(pasteboard.restores, 0);
}

TEST_F(PasteboardSessionTest, anEmptyClipboardIsEmptyAgainAfterTheRestore) {
    session.paste("hello");
    queue.advanceBy(250ms);
    EXPECT_EQ(pasteboard.contents, PasteboardSnapshot{});
}

TEST_F(PasteboardSessionTest, anUnreadableClipboardIsNotBorrowed) {
    pasteboard.contents = image;
    pasteboard.unreadable = true;
    EXPECT_EQ(session.paste("hello"), PasteboardSession::PasteResult::clipboardUnreadable);
    EXPECT_EQ(pasteboard.contents, image);
    EXPECT_EQ(keys.pastes, 0);
}

TEST_F(PasteboardSessionTest, withoutKeysTheTextStaysOnTheClipboard) {
    pasteboard.contents = image;
    keys.available = false;
    EXPECT_EQ(session.paste("hello"), PasteboardSession::PasteResult::keysUnavailable);
    queue.advanceBy(1s);
    EXPECT_EQ(pasteboard.text(), "hello");
    EXPECT_EQ(pasteboard.markers, std::vector{PasteboardMarker::concealed});
    EXPECT_FALSE(session.owesRestore());
}

TEST_F(PasteboardSessionTest, theUsersClipboardComesBackOnlyOnceThePasteWasServed) {
    pasteboard.contents = image;
    pasteboard.read = false; // the application has not fetched the text yet
    session.paste("hello");
    queue.advanceBy(1s);
    EXPECT_EQ(pasteboard.text(), "hello");
    pasteboard.read = true;
    queue.advanceBy(50ms);
    EXPECT_EQ(pasteboard.contents, image);

    pasteboard.read = false; // never fetched: given back after three seconds at most
    session.paste("again");
    queue.advanceBy(2900ms);
    EXPECT_EQ(pasteboard.text(), "again");
    queue.advanceBy(100ms);
    EXPECT_EQ(pasteboard.contents, image);
}

TEST_F(PasteboardSessionTest, aRestoreDueAfterTheSessionWentDoesNothing) {
    auto shortLived = std::make_unique<PasteboardSession>(pasteboard, keys, queue);
    pasteboard.contents = image;
    shortLived->paste("hello");
    shortLived.reset();
    queue.advanceBy(1s);
    EXPECT_EQ(pasteboard.text(), "hello");
}

class TextInjectorTest : public PasteboardSessionTest {};

TEST_F(TextInjectorTest, typesInChunksThatNeverSplitASurrogatePair) {
    TextInjector injector(InjectMode::typeUnicode, session, keys);
    ASSERT_TRUE(injector.type(std::string(45, 'a')));
    ASSERT_EQ(keys.chunks.size(), 3u);
    EXPECT_EQ(keys.chunks[0].size(), 20u);
    EXPECT_EQ(keys.chunks[1].size(), 20u);
    EXPECT_EQ(keys.chunks[2].size(), 5u);

    keys.chunks.clear();
    ASSERT_TRUE(injector.type(std::string(19, 'b') + "😀" + "c"));
    ASSERT_EQ(keys.chunks.size(), 2u);
    EXPECT_EQ(keys.chunks[0].size(), 19u);
    EXPECT_EQ(keys.chunks[1], u"😀c");
}

TEST_F(TextInjectorTest, insertsByTheModeAndTypesWhenTheClipboardCannotBeSaved) {
    TextInjector paste(InjectMode::paste, session, keys);
    EXPECT_TRUE(paste.insert("one"));
    EXPECT_EQ(keys.received, "one");
    EXPECT_TRUE(keys.chunks.empty());

    queue.advanceBy(1s);
    pasteboard.unreadable = true;
    EXPECT_TRUE(paste.insert("two"));
    EXPECT_EQ(keys.typed(), "two");

    TextInjector type(InjectMode::typeUnicode, session, keys);
    EXPECT_TRUE(type.insert("three"));
    EXPECT_EQ(keys.typed(), "twothree");
    EXPECT_EQ(keys.pastes, 1);
}

TEST_F(TextInjectorTest, aTextThatCannotBeTypedIsLeftOnTheClipboard) {
    TextInjector type(InjectMode::typeUnicode, session, keys);
    keys.failAfterChunks = 1;
    EXPECT_FALSE(type.insert(std::string(30, 'x')));
    EXPECT_EQ(pasteboard.text(), std::string(30, 'x'));
    EXPECT_EQ(pasteboard.markers, std::vector{PasteboardMarker::concealed});
}

} // namespace
} // namespace tovrin
