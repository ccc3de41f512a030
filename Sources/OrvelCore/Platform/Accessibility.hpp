#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace tovrin {

// One user-interface element of another application as the desktop's accessibility service
// describes it (AT-SPI on Linux). Each read waits at most `timeout` for the application's
// answer and gives none (or false) when the answer did not come or the element has no such
// property. Text offsets count Unicode code points.
//
// Threading: main thread only; every read blocks for at most its timeout.
class AccessibleElement {
public:
    using Timeout = std::chrono::nanoseconds;

    virtual ~AccessibleElement() = default;

    // The service's role name ("entry", "text", "password text", "push button").
    virtual std::optional<std::string> role(Timeout timeout) = 0;
    // A password field, or an element that says it shows protected content.
    virtual bool isSecure(Timeout timeout) = 0;
    // True when an element around this one (a container of a rich text document) takes text;
    // none when the question could not be answered.
    virtual std::optional<bool> hasEditableAncestor(Timeout timeout) = 0;
    // The selection and caret can be set (the element edits text).
    virtual bool isSelectionSettable(Timeout timeout) = 0;
    // The element's value can be changed by typing.
    virtual bool isValueSettable(Timeout timeout) = 0;
    virtual std::optional<bool> isEnabled(Timeout timeout) = 0;

    // Where typed or pasted text goes, in code points from the start of the element's text:
    // the start of the selected text when some is selected (the text replaces it), else the
    // caret.
    virtual std::optional<long> insertionOffset(Timeout timeout) = 0;
    virtual std::optional<long> characterCount(Timeout timeout) = 0;
    // The text between two offsets (code points); an end of -1 means the end of the text.
    virtual std::optional<std::string> text(long start, long end, Timeout timeout) = 0;

    // True when both describe the same element of the same application.
    virtual bool isSameElement(const AccessibleElement& other) const = 0;
};

// The focus of the desktop: which application is in front and which of its elements has
// the keyboard focus. Main thread only.
class Accessibility {
public:
    using Timeout = AccessibleElement::Timeout;

    virtual ~Accessibility() = default;

    // The process of the application in front; none when nothing is in front.
    virtual std::optional<pid_t> frontmostProcess() = 0;
    // The element with the keyboard focus; none when the service named none in time.
    virtual std::shared_ptr<AccessibleElement> focusedElement(Timeout timeout) = 0;

    // A look at the focus that also says when it could not be read: `unread` when the look ran
    // out of time or of the parts it may visit, or the application did not answer, so that
    // no element is not the same as nothing focused.
    struct FocusLook {
        std::shared_ptr<AccessibleElement> element;
        bool unread = false;
    };
    virtual FocusLook lookAtFocus(Timeout timeout) { return {focusedElement(timeout), false}; }
    // Asks the application to describe its interface when it does so only on request. May do
    // nothing where the desktop has no such request.
    virtual void requestDescription(pid_t process, Timeout timeout) = 0;
    // The name people know the application by; none when it is not known.
    virtual std::optional<std::string> applicationName(pid_t process) = 0;
};

} // namespace tovrin
