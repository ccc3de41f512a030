#include "orvel/DesignSnapshotCommand.hpp"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

#include "OrvelCore/Design/DesignOptions.hpp"
#include "OrvelCore/Foundation/SilentExit.hpp"
#include "OrvelUI/Design/DesignSnapshot.hpp"

namespace tovrin {

void DesignSnapshotCommand::add(CommandTable& table) {
    auto options = std::make_shared<DesignOptions>();
    auto& command = table.add(
        "design-snapshot", "Write PNGs of the windows on sample recordings (design loop).",
        CommandTable::Visibility::hidden, [options] {
            if (auto usage = designUsageError(*options)) throw CLI::ValidationError(*usage);
            if (const int status = DesignSnapshot::run(*options, std::cerr); status != 0) throw SilentExit(status);
        });
    command.add_option("out", options->out, "Folder for the PNGs.")->required()->option_text("<out>");
    command
        .add_option("--recording", options->recording,
                    "A recording folder to capture too, copied into the sample library (read only).")
        ->option_text("<recording>");
    command.add_option("--notes", options->notes, "Notes to show for --recording instead of its summary.md.")
        ->option_text("<notes>");
    command.add_flag("--column", options->column,
                     "Only the recording's side column: a long recording scrolled, and an audio one.");
    command.add_flag("--dictation", options->dictation,
                     "Only dictation: the pill's states (recording too), Dictations, a voice note and Settings › "
                     "Dictation.");
    command.add_flag("--recording-view", options->recordingView,
                     "Only the recording view: notes, hover, selection, the end of the notes, audio and screen.");
    command.add_flag("--agenda", options->agenda, "Only Home calendar states: wide, narrow, disconnected and empty.");
    command.add_flag("--agenda-motion", options->agendaMotion,
                     "Only native calendar entrance frames and compact/reduced-motion states.");
    command.add_flag("--agenda-days", options->agendaDays,
                     "Only four calendar day groups, shared entrance and compact/reduced states.");
    command.add_flag("--meeting-widgets", options->meetingWidgets,
                     "Only native recording and calendar reminder widgets, in both appearances.");
    command.add_flag("--account", options->account,
                     "Capture account and included AI states without network or keyring access.");
    command.add_flag("--source-lifetime", options->sourceLifetime,
                     "Probe source closure using only isolated synthetic windows, without audio or user recordings.");
    command.add_flag("--calendar-distribution", options->calendarDistribution,
                     "Probe shipped calendar clients without local config, keyring, network or user events.");
    command.add_flag("--trash-confirmation", options->trashConfirmation,
                     "Render native Trash confirmations using disposable fixtures, without recycling files.");
    command
        .add_option("--meeting-identity-images", options->meetingIdentityImages,
                    "Render meeting identity fixtures using local person.png/company.png; no user data or network.")
        ->option_text("<meeting-identity-images>");
    command
        .add_option("--calendar-auth", options->calendarAuth,
                    "Test Google or Outlook OAuth with shipped clients and empty, memory-only credentials.")
        ->option_text("<calendar-auth>");
}

} // namespace tovrin
