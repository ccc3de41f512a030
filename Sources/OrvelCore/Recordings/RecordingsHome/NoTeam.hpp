#pragma once

#include <functional>
#include <string>
#include <vector>

#include "OrvelCore/Theme/Theme.hpp"

namespace tovrin {

class RecordingsModel;

// The card the team spaces show while there is no team storage: join a team by invite link or
// connect a bucket of one's own. Which offer shows follows the team settings' `joinLinks`,
// read afresh whenever the card is drawn.
class NoTeam {
public:
    struct Button {
        std::string title; // localised
        bool bordered = false;
        std::function<void()> action; // runs the model's callback, or does nothing without one
        // What a screen reader calls it, when the title alone does not say what it connects.
        std::string accessibleName; // localised; empty: the title
    };
    struct Content {
        std::string title;
        std::string line;
        std::vector<Button> buttons;
    };

    static constexpr double padding = 20;
    static constexpr double spacing = 12;
    static constexpr double buttonSpacing = 8;
    static constexpr double cornerRadius = 12;
    static constexpr double topMargin = 24;
    static constexpr FontStyle titleFont{13, FontStyle::Weight::medium, FontStyle::Design::standard};
    static constexpr FontStyle lineFont{12, FontStyle::Weight::regular, FontStyle::Design::standard};

    explicit NoTeam(RecordingsModel& model);

    Content content() const;

private:
    RecordingsModel& m_model;
};

} // namespace tovrin
