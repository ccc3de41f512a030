#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Foundation/Signal.hpp"

namespace tovrin {

// The observable state of a change of the dictation model, shown by the settings window.
// Main thread only. The application makes one and hands it to the model switcher.
class ModelLoadStatus {
public:
    struct Phase {
        enum class Case { downloading, loading, failed };
        Case kind = Case::loading;
        std::optional<double> fraction; // downloading only: 0 to below 1, absent before any progress

        static Phase downloading(std::optional<double> fraction = std::nullopt) {
            return {Case::downloading, fraction};
        }
        static Phase loading() { return {Case::loading, std::nullopt}; }
        static Phase failed() { return {Case::failed, std::nullopt}; }

        bool operator==(const Phase&) const = default;
    };

    struct State {
        std::string modelID;
        Phase phase;

        // "downloading <id>…" (with " 42%" once progress is known), "loading <id>…" or
        // "couldn't load <id>".
        std::string text() const;

        bool operator==(const State&) const = default;
    };

    // Absent: no change is under way and the last one did not fail.
    const std::optional<State>& current() const { return m_current; }
    void setCurrent(std::optional<State> state);

    Signal<> changed;

private:
    std::optional<State> m_current;
};

} // namespace tovrin
