#include "OrvelCore/Design/DesignOptions.hpp"

namespace tovrin {

std::optional<std::string> designUsageError(const DesignOptions& options) {
    // Compared as written: "Google" is refused.
    if (options.calendarAuth && *options.calendarAuth != "google" && *options.calendarAuth != "outlook")
        return std::string(calendarAuthUsage);
    return std::nullopt;
}

std::optional<std::string> requestedProbe(const DesignOptions& options) {
    if (options.meetingIdentityImages) return "--meeting-identity-images";
    if (options.trashConfirmation) return "--trash-confirmation";
    if (options.calendarAuth) return "--calendar-auth";
    if (options.calendarDistribution) return "--calendar-distribution";
    if (options.sourceLifetime) return "--source-lifetime";
    return std::nullopt;
}

DesignGroup selectDesignGroup(const DesignOptions& options, DesignWorkspaceState state) {
    if (options.account) return DesignGroup::account;
    if (options.meetingWidgets) return DesignGroup::meetingWidgets;
    if (options.agendaDays) return DesignGroup::agendaDays;
    if (options.agendaMotion) return DesignGroup::agendaMotion;
    if (options.agenda) return DesignGroup::agenda;
    if (options.dictation) return DesignGroup::dictation;
    // The long samples are written only for the column and recording-view options.
    if (state.longSamples && (options.column || options.recordingView))
        return options.recordingView ? DesignGroup::recordingView : DesignGroup::column;
    if (state.copiedRecording) return DesignGroup::copiedRecording;
    return DesignGroup::home;
}

std::string_view designGroupName(DesignGroup group) {
    switch (group) {
    case DesignGroup::account: return "account";
    case DesignGroup::meetingWidgets: return "meeting widgets";
    case DesignGroup::agendaDays: return "agenda days";
    case DesignGroup::agendaMotion: return "agenda motion";
    case DesignGroup::agenda: return "agenda";
    case DesignGroup::dictation: return "dictation";
    case DesignGroup::column: return "column";
    case DesignGroup::recordingView: return "recording view";
    case DesignGroup::copiedRecording: return "recording";
    case DesignGroup::home: return "home";
    }
    return "home";
}

} // namespace tovrin
