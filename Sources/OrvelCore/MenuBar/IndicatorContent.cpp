#include "OrvelCore/MenuBar/IndicatorContent.hpp"

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {

IndicatorContent indicatorContent(const IndicatorModel::Mode& mode) {
    using Kind = IndicatorModel::Mode::Kind;
    switch (mode.kind) {
    case Kind::recording: return IndicatorContent::recordingPill;
    case Kind::dictating:
    case Kind::transcribing:
    case Kind::dictated: return IndicatorContent::dictationPill;
    case Kind::offer: return IndicatorContent::offerPill;
    case Kind::meeting: return IndicatorContent::meetingPill;
    case Kind::saving:
    case Kind::saved:
    case Kind::error:
    case Kind::notice:
    case Kind::instruction: return IndicatorContent::messageRow;
    }
    return IndicatorContent::messageRow;
}

std::optional<IndicatorMessageRow> messageRow(const IndicatorModel& model) {
    using Kind = IndicatorModel::Mode::Kind;
    using Row = IndicatorMessageRow;
    const auto& mode = model.mode();
    Row row;
    switch (mode.kind) {
    case Kind::saving:
        row.leading = Row::Leading::spinner;
        row.text = localized("Saving…");
        row.textTrailingInset = 9;
        return row;
    case Kind::saved:
        if (mode.detail) {
            row.leading = Row::Leading::triangle;
            row.tint = Row::Tint::caution;
            row.text = *mode.detail;
        } else {
            row.leading = Row::Leading::checkmark;
            row.tint = Row::Tint::success;
            row.text = localizedFormat("Saved · %@", {mode.text});
        }
        row.symbolSize = 15;
        row.buttons = {{localized("Copy"), Row::Action::copy}, {localized("Show"), Row::Action::reveal}};
        return row;
    case Kind::error:
        if (model.openingMeeting) {
            row.leading = Row::Leading::spinner;
        } else {
            row.leading = Row::Leading::triangle;
            row.tint = Row::Tint::caution;
            row.symbolSize = 14;
        }
        row.text = mode.text;
        if (model.errorAction) row.buttons = {{*model.errorAction, Row::Action::act}};
        else row.textTrailingInset = 9;
        return row;
    case Kind::notice:
        row.leading = Row::Leading::sparkles;
        row.tint = Row::Tint::accent;
        row.symbolSize = 14;
        row.text = mode.text;
        row.textMaxWidth = 200;
        row.buttons = {{mode.detail.value_or(""), Row::Action::copy}, {localized("Show"), Row::Action::reveal}};
        return row;
    case Kind::instruction:
        row.leading = Row::Leading::window;
        row.symbolSize = 14;
        row.text = mode.text;
        row.textTrailingInset = 9;
        return row;
    default: return std::nullopt;
    }
}

} // namespace tovrin
