#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "OrvelCore/Platform/GlobalShortcuts.hpp"

namespace tovrin {

// Global shortcuts of a test desktop: combinations listed in `taken` belong to another
// application; `press` and `release` act like the keys, from the facility's thread.
class FakeGlobalShortcuts final : public GlobalShortcuts {
public:
    struct Entry {
        KeyCombo combo;
        std::function<void()> onPress;
        std::function<void()> onRelease;
        bool live = true;
    };

    class FakeGrab final : public Grab {
    public:
        explicit FakeGrab(std::shared_ptr<Entry> entry)
            : m_entry(std::move(entry)) {}
        ~FakeGrab() override { m_entry->live = false; }

    private:
        std::shared_ptr<Entry> m_entry;
    };

    std::unique_ptr<Grab> grab(const KeyCombo& combo, std::function<void()> onPress,
                               std::function<void()> onRelease) override {
        for (const KeyCombo& other : taken) {
            if (other == combo) throw GlobalShortcutError(10, "BadAccess");
        }
        for (const auto& entry : entries) {
            if (entry->live && entry->combo == combo) throw GlobalShortcutError(10, "BadAccess");
        }
        auto entry = std::make_shared<Entry>(Entry{combo, std::move(onPress), std::move(onRelease)});
        entries.push_back(entry);
        return std::make_unique<FakeGrab>(entry);
    }

    int liveCount() const {
        int count = 0;
        for (const auto& entry : entries)
            count += entry->live;
        return count;
    }
    void press(const KeyCombo& combo) {
        for (const auto& entry : entries) {
            if (entry->live && entry->combo == combo) entry->onPress();
        }
    }
    void release(const KeyCombo& combo) {
        for (const auto& entry : entries) {
            if (entry->live && entry->combo == combo) entry->onRelease();
        }
    }

    std::vector<KeyCombo> taken;
    std::vector<std::shared_ptr<Entry>> entries;
};

} // namespace tovrin
