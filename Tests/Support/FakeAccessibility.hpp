#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Platform/Accessibility.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {

// An element of a test application. Every read costs `readCost` of the queue's virtual time,
// so a slow application can be played; the timeouts each read was given are kept.
class FakeAccessibleElement final : public AccessibleElement {
public:
    explicit FakeAccessibleElement(std::string identity, ManualMainQueue* clock = nullptr)
        : id(std::move(identity))
        , m_clock(clock) {}

    std::optional<std::string> role(Timeout timeout) override {
        read(timeout);
        return roleName;
    }
    bool isSecure(Timeout timeout) override {
        read(timeout);
        return secure;
    }
    std::optional<bool> hasEditableAncestor(Timeout timeout) override {
        read(timeout);
        return editableAncestor;
    }
    bool isSelectionSettable(Timeout timeout) override {
        read(timeout);
        return selectionSettable;
    }
    bool isValueSettable(Timeout timeout) override {
        read(timeout);
        return valueSettable;
    }
    std::optional<bool> isEnabled(Timeout timeout) override {
        read(timeout);
        return enabled;
    }
    std::optional<long> insertionOffset(Timeout timeout) override {
        read(timeout);
        return caret;
    }
    std::optional<long> characterCount(Timeout timeout) override {
        read(timeout);
        if (!value) return std::nullopt;
        return static_cast<long>(Unicode::codePoints(*value).size());
    }
    std::optional<std::string> text(long start, long end, Timeout timeout) override {
        read(timeout);
        if (!value || !answersRanges) return std::nullopt;
        const std::u32string points = Unicode::codePoints(*value);
        const long last = end < 0 ? static_cast<long>(points.size()) : end;
        if (start < 0 || start > last || last > static_cast<long>(points.size())) return std::nullopt;
        return Unicode::fromCodePoints(
            std::u32string_view(points).substr(std::size_t(start), std::size_t(last - start)));
    }
    bool isSameElement(const AccessibleElement& other) const override {
        const auto* fake = dynamic_cast<const FakeAccessibleElement*>(&other);
        return fake && fake->id == id;
    }

    std::string id;
    std::optional<std::string> roleName = "text";
    bool secure = false;
    std::optional<bool> editableAncestor = false;
    bool selectionSettable = true;
    bool valueSettable = true;
    std::optional<bool> enabled = true;
    std::optional<long> caret;
    std::optional<std::string> value;
    bool answersRanges = true;
    std::chrono::nanoseconds readCost{0};
    std::vector<Timeout> timeouts;
    int reads = 0;

private:
    void read(Timeout timeout) {
        reads += 1;
        timeouts.push_back(timeout);
        if (m_clock && readCost.count() > 0) m_clock->advanceBy(readCost);
    }
    ManualMainQueue* m_clock;
};

class FakeAccessibility final : public Accessibility {
public:
    explicit FakeAccessibility(ManualMainQueue* clock = nullptr)
        : m_clock(clock) {}

    std::optional<pid_t> frontmostProcess() override { return frontmost; }
    std::shared_ptr<AccessibleElement> focusedElement(Timeout timeout) override {
        focusTimeouts.push_back(timeout);
        if (m_clock && focusCost.count() > 0) m_clock->advanceBy(focusCost);
        return focused;
    }
    FocusLook lookAtFocus(Timeout timeout) override {
        auto element = focusedElement(timeout);
        return {element, unread && !element};
    }
    void requestDescription(pid_t process, Timeout timeout) override {
        descriptionRequests.push_back({process, timeout});
    }
    std::optional<std::string> applicationName(pid_t process) override {
        for (const auto& [pid, name] : names) {
            if (pid == process) return name;
        }
        return std::nullopt;
    }

    std::optional<pid_t> frontmost;
    std::shared_ptr<FakeAccessibleElement> focused;
    // The look runs out before it finds the focus (with no element focused).
    bool unread = false;
    std::chrono::nanoseconds focusCost{0};
    std::vector<Timeout> focusTimeouts;
    std::vector<std::pair<pid_t, Timeout>> descriptionRequests;
    std::vector<std::pair<pid_t, std::string>> names;

private:
    ManualMainQueue* m_clock;
};

} // namespace tovrin
