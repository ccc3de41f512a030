#include "OrvelCore/Dictation/FocusSnapshot.hpp"

#include <gtest/gtest.h>

#include "Support/FakeAccessibility.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

TEST(FocusSnapshot, judgesTheFocusedElement) {
    struct Case {
        const char* name;
        std::optional<std::string> role;
        bool secure;
        std::optional<bool> ancestor;
        bool rangeSettable;
        bool valueSettable;
        std::optional<bool> enabled;
        bool expectedSecure;
        Editability expected;
    };
    const Case cases[] = {
        {"a text field", "entry", false, false, true, true, true, false, Editability::editable},
        {"a password field", "password text", true, false, true, false, true, true, Editability::editable},
        {"a disabled text field", "text", false, false, true, true, false, false, Editability::notEditable},
        {"a text role that says nothing", "text", false, false, false, false, true, false, Editability::unknown},
        {"a list", "list", false, false, false, false, true, false, Editability::notEditable},
        {"a role in neither list", "heading", false, false, false, false, true, false, Editability::unknown},
        {"web content with a settable range", "document web", false, false, true, false, true, false,
         Editability::editable},
        {"an editable ancestor", "paragraph", false, true, false, false, true, false, Editability::editable},
        {"no role", std::nullopt, false, std::nullopt, false, false, std::nullopt, false, Editability::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualMainQueue queue;
        FakeAccessibility accessibility(&queue);
        accessibility.frontmost = 42;
        accessibility.focused = std::make_shared<FakeAccessibleElement>("e", &queue);
        accessibility.focused->roleName = c.role;
        accessibility.focused->secure = c.secure;
        accessibility.focused->editableAncestor = c.ancestor;
        accessibility.focused->selectionSettable = c.rangeSettable;
        accessibility.focused->valueSettable = c.valueSettable;
        accessibility.focused->enabled = c.enabled;
        const FocusSnapshot snapshot = FocusSnapshot::capture(accessibility, queue);
        EXPECT_EQ(snapshot.pid, 42);
        ASSERT_TRUE(snapshot.element);
        EXPECT_EQ(snapshot.isSecure, c.expectedSecure);
        EXPECT_EQ(snapshot.editability, c.expected);
    }
}

TEST(FocusSnapshot, aSlowApplicationIsJudgedUnknownWithinTheBudget) {
    ManualMainQueue queue;
    FakeAccessibility accessibility(&queue);
    accessibility.frontmost = 7;
    auto element = std::make_shared<FakeAccessibleElement>("e", &queue);
    element->roleName = "list";
    element->readCost = 40ms;
    accessibility.focused = element;
    const FocusSnapshot snapshot = FocusSnapshot::capture(accessibility, queue);
    EXPECT_EQ(snapshot.editability, Editability::unknown);
    // The secure test and three reads fit in 0.15 s; the fifth never starts.
    EXPECT_EQ(element->reads, 4);
    ASSERT_GE(element->timeouts.size(), 2u);
    EXPECT_EQ(element->timeouts[0], 250ms);
    EXPECT_EQ(element->timeouts[1], 110ms) << "the time left, not the message timeout";
}

TEST(FocusSnapshot, anApplicationWithoutAFocusedElementIsAskedToDescribeItself) {
    ManualMainQueue queue;
    FakeAccessibility accessibility(&queue);
    accessibility.frontmost = 9;
    FocusSnapshot snapshot = FocusSnapshot::capture(accessibility, queue);
    EXPECT_EQ(snapshot.pid, 9);
    EXPECT_FALSE(snapshot.element);
    EXPECT_FALSE(snapshot.isSecure);
    EXPECT_EQ(snapshot.editability, Editability::unknown);
    ASSERT_EQ(accessibility.descriptionRequests.size(), 1u);
    EXPECT_EQ(accessibility.descriptionRequests[0].second, 150ms);

    accessibility.focusCost = 250ms; // the focus query only failed after its timeout
    snapshot = FocusSnapshot::capture(accessibility, queue);
    EXPECT_EQ(snapshot.editability, Editability::unknown);
    EXPECT_EQ(accessibility.descriptionRequests.size(), 1u);
}

// A look that ran out before it could tell is not the same as nothing focused: the snapshot
// says the focus could not be read, in front of an application or with none known in front.
TEST(FocusSnapshot, aLookThatRanOutSaysTheFocusCouldNotBeRead) {
    for (const std::optional<pid_t> front : {std::optional<pid_t>(9), std::optional<pid_t>()}) {
        SCOPED_TRACE(front ? "an application in front" : "nothing known in front");
        ManualMainQueue queue;
        FakeAccessibility accessibility(&queue);
        accessibility.frontmost = front;
        EXPECT_FALSE(FocusSnapshot::capture(accessibility, queue).unread) << "nothing focused is known";
        accessibility.unread = true;
        const FocusSnapshot snapshot = FocusSnapshot::capture(accessibility, queue);
        EXPECT_TRUE(snapshot.unread);
        EXPECT_FALSE(snapshot.element);
        EXPECT_FALSE(snapshot.isSecure);
    }
}

TEST(FocusSnapshot, nothingInFrontAndNothingFocusedIsNotEditable) {
    ManualMainQueue queue;
    FakeAccessibility accessibility(&queue);
    const FocusSnapshot snapshot = FocusSnapshot::capture(accessibility, queue);
    EXPECT_FALSE(snapshot.pid);
    EXPECT_FALSE(snapshot.element);
    EXPECT_EQ(snapshot.editability, Editability::notEditable);
}

TEST(FocusSnapshot, elementsCompareByWhatTheyDescribe) {
    const FocusedElement first{std::make_shared<FakeAccessibleElement>("a")};
    const FocusedElement again{std::make_shared<FakeAccessibleElement>("a")};
    const FocusedElement other{std::make_shared<FakeAccessibleElement>("b")};
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
}

} // namespace
} // namespace tovrin
