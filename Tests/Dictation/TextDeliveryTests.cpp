#include "OrvelCore/Dictation/TextDelivery.hpp"

#include <gtest/gtest.h>

#include "Support/FakeAccessibility.hpp"
#include "Support/FakePasteboard.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

std::shared_ptr<FakeAccessibleElement> field(const std::string& id, const std::string& before = "") {
    auto element = std::make_shared<FakeAccessibleElement>(id);
    element->value = before;
    element->caret = static_cast<long>(Unicode::codePoints(before).size());
    return element;
}

FocusSnapshot focusOn(pid_t pid, std::shared_ptr<FakeAccessibleElement> element,
                      Editability editability = Editability::editable, bool secure = false) {
    FocusSnapshot snapshot;
    snapshot.pid = pid;
    if (element) snapshot.element = FocusedElement{std::move(element)};
    snapshot.isSecure = secure;
    snapshot.editability = editability;
    return snapshot;
}

class TextDeliveryTest : public ::testing::Test {
protected:
    TextDeliveryTest()
        : delivery(
              injector,
              [this] {
                  calls += 1;
                  return behavior;
              },
              [this] {
                  calls += 1;
                  return current;
              },
              [this] {
                  calls += 1;
                  return locked;
              }) {}

    ManualMainQueue queue;
    FakePasteboard pasteboard;
    FakeKeyboardSynthesis keys{&pasteboard};
    PasteboardSession session{pasteboard, keys, queue};
    TextInjector injector{InjectMode::paste, session, keys};
    NothingFocusedBehavior behavior = NothingFocusedBehavior::saveNote;
    FocusSnapshot current;
    bool locked = false;
    int calls = 0;
    TextDelivery delivery;
    LogCapture log;
};

TEST_F(TextDeliveryTest, anEmptyTextIsPastedWithoutAskingAnything) {
    EXPECT_EQ(delivery.deliver("", std::nullopt), DeliveryOutcome::pasted());
    EXPECT_EQ(calls, 0);
}

TEST_F(TextDeliveryTest, decidesWhereTheTextGoes) {
    const auto name = field("name", "Hello");
    const auto other = field("other");
    const auto password = field("password");
    struct Case {
        const char* name;
        std::optional<FocusSnapshot> start;
        FocusSnapshot now;
        bool locked;
        NothingFocusedBehavior behavior;
        DeliveryOutcome expected;
        const char* pasted;
        const char* line;
    };
    const Case cases[] = {
        {"the same field", focusOn(1, name), focusOn(1, name), false, NothingFocusedBehavior::saveNote,
         DeliveryOutcome::pasted(), " world ", "  before cursor: letter \u00B7 leading space"},
        {"locked with a password field", focusOn(1, password, Editability::editable, true),
         focusOn(1, password, Editability::editable, true), true, NothingFocusedBehavior::paste,
         DeliveryOutcome::saved(SaveReason::screenLocked), "", "  screen locked at delivery; not pasted"},
        {"started in a password field", focusOn(1, password, Editability::editable, true), focusOn(1, name), false,
         NothingFocusedBehavior::paste, DeliveryOutcome::saved(SaveReason::secureField), "",
         "  secure field focused at recording start; not pasted"},
        {"a password field now", focusOn(1, name), focusOn(1, password, Editability::editable, true), false,
         NothingFocusedBehavior::paste, DeliveryOutcome::saved(SaveReason::secureField), "",
         "  secure field focused at delivery; not pasted"},
        {"no start focus goes to what is focused now", std::nullopt, focusOn(2, other), false,
         NothingFocusedBehavior::saveNote, DeliveryOutcome::pasted(), "world ", "  before cursor: start"},
        {"no start focus, a password field now", std::nullopt, focusOn(2, password, Editability::editable, true), false,
         NothingFocusedBehavior::paste, DeliveryOutcome::saved(SaveReason::secureField), "",
         "  secure field focused at delivery; not pasted"},
        {"same application, no element now, paste anyway", focusOn(1, name), focusOn(1, nullptr), false,
         NothingFocusedBehavior::paste, DeliveryOutcome::pasted(), "world ", "  before cursor: unknown"},
        {"same application, no element and nothing editable", focusOn(1, name),
         focusOn(1, nullptr, Editability::notEditable), false, NothingFocusedBehavior::saveNote,
         DeliveryOutcome::savedAsNote(), "", "  nothing editable focused; saved as a voice note"},
        {"not editable, save a note", focusOn(1, name, Editability::notEditable),
         focusOn(1, name, Editability::notEditable), false, NothingFocusedBehavior::saveNote,
         DeliveryOutcome::savedAsNote(), "", "  nothing editable focused; saved as a voice note"},
        {"not editable, paste anyway", focusOn(1, name, Editability::notEditable),
         focusOn(1, name, Editability::notEditable), false, NothingFocusedBehavior::paste, DeliveryOutcome::pasted(),
         " world ", "  before cursor: letter \u00B7 leading space"},
        {"unknown counts as editable", focusOn(1, name, Editability::unknown), focusOn(1, name, Editability::unknown),
         false, NothingFocusedBehavior::saveNote, DeliveryOutcome::pasted(), " world ",
         "  before cursor: letter \u00B7 leading space"},
        {"start focus without an element", focusOn(1, nullptr), focusOn(1, other), false,
         NothingFocusedBehavior::saveNote, DeliveryOutcome::pasted(), "world ", "  before cursor: start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture lines;
        keys.received.clear();
        current = c.now;
        locked = c.locked;
        behavior = c.behavior;
        EXPECT_EQ(delivery.deliver("world", c.start), c.expected);
        EXPECT_EQ(keys.received, c.pasted);
        EXPECT_TRUE(lines.contains(c.line));
        queue.advanceBy(std::chrono::seconds(1));
    }
}

TEST_F(TextDeliveryTest, aFocusThatMovedCopiesTheTextAndSaysSo) {
    const struct {
        const char* name;
        FocusSnapshot start;
        FocusSnapshot now;
    } cases[] = {
        {"another field of the same application", focusOn(1, field("a")), focusOn(1, field("b"))},
        {"another application", focusOn(1, field("a")), focusOn(2, field("a"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture lines;
        current = c.now;
        try {
            delivery.deliver("world", c.start);
            FAIL() << "delivered";
        } catch (const DeliveryError& error) {
            EXPECT_EQ(error.errorCase(), DeliveryError::Case::focusChanged);
            EXPECT_EQ(error.userMessage(), "Focus moved: copied instead");
        }
        EXPECT_EQ(pasteboard.text(), "world") << "copied without spacing";
        EXPECT_EQ(pasteboard.markers, std::vector{PasteboardMarker::concealed});
        EXPECT_EQ(keys.pastes, 0);
        EXPECT_TRUE(lines.contains("  focus changed during dictation; transcript copied to clipboard"));
    }
}

TEST_F(TextDeliveryTest, aTextThatCouldNotBeInsertedIsOnTheClipboardAndNotCalledPasted) {
    keys.available = false;
    current = focusOn(1, field("a"));
    EXPECT_THROW(delivery.deliver("world", current), DeliveryError);
    EXPECT_EQ(pasteboard.text(), "world ");
    EXPECT_TRUE(log.contains("  couldn't insert the text; transcript copied to clipboard"));
}

} // namespace
} // namespace tovrin
