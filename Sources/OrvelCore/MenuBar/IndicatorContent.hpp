#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/MenuBar/IndicatorModel.hpp"

namespace tovrin {

// What the indicator's view puts in its panel, chosen from the model's mode alone.
enum class IndicatorContent { recordingPill, dictationPill, offerPill, meetingPill, messageRow };

IndicatorContent indicatorContent(const IndicatorModel::Mode& mode);

// The compact row of the saving, saved, error, notice and instruction messages: a leading symbol or
// spinner, one line of text and up to two buttons.
struct IndicatorMessageRow {
    enum class Leading { spinner, checkmark, triangle, sparkles, window };
    enum class Tint { none, success, caution, accent }; // palette roles of the leading symbol
    enum class Action { copy, reveal, act };

    struct Button {
        std::string title;
        Action action;
        bool operator==(const Button&) const = default;
    };

    Leading leading = Leading::spinner;
    Tint tint = Tint::none;
    double symbolSize = 0; // points; 0 for the spinner
    std::string text;
    // The notice's text is held to this width; every text is also cut at its end, with the
    // whole of it in the tooltip, rather than widen the row past its panel.
    std::optional<double> textMaxWidth;
    double textTrailingInset = 0;
    std::vector<Button> buttons;

    bool operator==(const IndicatorMessageRow&) const = default;
};

// The row for the model's mode; none for the modes that show a pill.
std::optional<IndicatorMessageRow> messageRow(const IndicatorModel& model);

// The widest the message row may grow: the panel's width.
inline constexpr double messageRowMaxWidth = 520;

} // namespace tovrin
