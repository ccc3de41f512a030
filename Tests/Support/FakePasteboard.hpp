#pragma once

#include <string>
#include <vector>

#include "OrvelCore/Platform/KeyboardSynthesis.hpp"
#include "OrvelCore/Platform/Pasteboard.hpp"

namespace tovrin {

// A clipboard of a test desktop: `userCopies` plays another application writing to it.
class FakePasteboard final : public Pasteboard {
public:
    std::int64_t changeCount() const override { return count; }
    std::optional<PasteboardSnapshot> snapshot() override {
        snapshots += 1;
        if (unreadable) return std::nullopt;
        return contents;
    }
    void restore(const PasteboardSnapshot& snapshot) override {
        restores += 1;
        contents = snapshot;
        count += 1;
    }
    void write(std::string_view text, std::span<const PasteboardMarker> newMarkers) override {
        contents = {{{{"text/plain", std::string(text)}}}};
        markers.assign(newMarkers.begin(), newMarkers.end());
        count += 1;
    }

    bool hasBeenRead() const override { return read; }

    void userCopies(std::string text) {
        contents = {{{{"text/plain", std::move(text)}}}};
        markers.clear();
        count += 1;
    }
    std::string text() const {
        for (const auto& item : contents.items) {
            for (const auto& representation : item) {
                if (representation.type == "text/plain") return representation.data;
            }
        }
        return {};
    }

    PasteboardSnapshot contents;
    std::vector<PasteboardMarker> markers;
    std::int64_t count = 0;
    bool unreadable = false;
    bool read = true;
    int snapshots = 0;
    int restores = 0;
};

// Keys sent to a test application: each paste keystroke takes what the clipboard holds.
class FakeKeyboardSynthesis final : public KeyboardSynthesis {
public:
    explicit FakeKeyboardSynthesis(FakePasteboard* pasteboard = nullptr)
        : m_pasteboard(pasteboard) {}

    bool postPaste() override {
        if (!available) return false;
        pastes += 1;
        if (m_pasteboard) received += m_pasteboard->text();
        return true;
    }
    bool type(std::u16string_view text) override {
        if (!available || (failAfterChunks >= 0 && int(chunks.size()) >= failAfterChunks)) return false;
        chunks.emplace_back(text);
        for (char16_t unit : text)
            typedUnits.push_back(unit);
        return true;
    }

    // What the typed units spell, as UTF-8.
    std::string typed() const;

    bool available = true;
    int failAfterChunks = -1;
    int pastes = 0;
    std::string received;
    std::vector<std::u16string> chunks;
    std::u16string typedUnits;

private:
    FakePasteboard* m_pasteboard;
};

} // namespace tovrin
