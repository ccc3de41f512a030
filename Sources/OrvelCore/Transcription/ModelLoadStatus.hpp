#pragma once

#include <functional>
#include <optional>
#include <string>

#include "OrvelCore/Foundation/Signal.hpp"

namespace tovrin {

// The observable state of the dictation model while it is fetched or loaded: at the start (the
// warm-up) and after a change of model in the settings. The settings window, the first-run
// window and the recordings window show it. Main thread only. The application makes one and
// hands it to the warm-up and the model switcher.
class ModelLoadStatus {
public:
    struct Phase {
        enum class Case { downloading, loading, failed };
        Case kind = Case::loading;
        std::optional<double> fraction; // downloading only: 0 to below 1, absent before any progress
        std::optional<std::string> reason; // failed only: what went wrong, for the user

        static Phase downloading(std::optional<double> fraction = std::nullopt) {
            return {Case::downloading, fraction, std::nullopt};
        }
        static Phase loading() { return {Case::loading, std::nullopt, std::nullopt}; }
        static Phase failed(std::optional<std::string> reason = std::nullopt) {
            return {Case::failed, std::nullopt, std::move(reason)};
        }

        bool operator==(const Phase&) const = default;
    };

    struct State {
        std::string modelID;
        Phase phase;
        std::string modelName; // the display name; the id stands in when it is empty

        // "Downloading <name>…" (with " 42%" once progress is known), "Loading <name>…" or
        // "Couldn’t load <name>" (with ": <reason>" when known); localized, with the name as
        // the model picker shows it ("Base (English)").
        std::string text() const;
        // The text as a sentence of its own, its first letter upper-cased.
        std::string sentence() const;
        // The sentence without a failure's reason ("Couldn’t load Base (English)"): short enough
        // for a pill, which leads to where the whole sentence is shown.
        std::string headline() const;
        // What a screen reader hears for the Try Again button beside a failure: what it tries
        // again, "Load Base (English) Again", since a window can hold another Try Again.
        std::string retryName() const;

        bool operator==(const State&) const = default;
    };

    // Absent: no change is under way and the last one did not fail.
    const std::optional<State>& current() const { return m_current; }
    void setCurrent(std::optional<State> state);

    // Tries the failed model again now; set by whoever reported the failure, none otherwise.
    std::function<void()> retry;

    Signal<> changed;

private:
    std::optional<State> m_current;
};

} // namespace tovrin
