#include "OrvelCore/Design/SceneSamples.hpp"

#include <system_error>

namespace tovrin {
namespace ProcessingSample {

std::string partialNotes() {
    return "# Checkout flow fixes on mobile\n"
           "\n"
           "## Summary\n"
           "A walk through the mobile checkout asking to move the coupon field and to stop asking for the "
           "country twice.\n"
           "\n"
           "## Requested changes\n"
           "1. Move the coupon field under the order summary, behind a link [0:19]\n"
           "2. Ask for the country once and fill the";
}

std::vector<TranscriptSegment> segments() {
    return {
        {2, 9, "Okay, this is the checkout on mobile, and the first thing is the coupon field.", std::nullopt},
        {10, 18, "It sits above the total, so people tap it by mistake when they want to pay.", std::nullopt},
        {19, 27, "Let's move it under the order summary, collapsed behind a link.", std::nullopt},
        {28, 37, "Then the address form asks for the country twice, once here and once on the next step.",
         std::nullopt},
        {38, 46, "Keep only the first one and fill the second from it.", std::nullopt},
    };
}

RecordingInfo create(const RecordingLibrary& library, Date now) {
    RecordingInfo info = library.create(now, RecordingInfo::Kind::screen);
    info.title = std::string(title);
    info.duration = duration;
    info.hasMicrophone = true;
    info.transcript = RecordingInfo::Stage::done;
    info.summary = RecordingInfo::Stage::running;
    return info;
}

} // namespace ProcessingSample

std::vector<OpenRecording> askSources(const std::vector<std::string>& ids) {
    std::vector<OpenRecording> sources;
    sources.reserve(ids.size());
    for (const auto& id : ids) sources.push_back(OpenRecording::mine(id));
    return sources;
}

AskModel::Turn sampleAskTurn(const std::vector<OpenRecording>& sources) {
    AskModel::Turn turn;
    turn.id = "5D3A8E0C-4F1B-4C2A-9B7E-2A61C0D4E9F3";
    turn.question = "What tasks came up this week?";
    // The marks cite the first recordings of `sources`; a mark past its end cites nothing.
    turn.answer = "Six tasks came up across this week's recordings:\n\n"
                  "1. **Remove the phone field from the sign-up form** [R1 0:58]\n"
                  "2. **Move the team invite to after the first project** [R1 3:21]\n"
                  "3. **Write the release notes for the export dialog** before Thursday's release [R2 4:12]\n"
                  "4. **Ask design for the empty-state illustration** [R2 11:40]\n"
                  "5. **Add a test for coupons with free shipping**, after the doubled shipping fee [R3 2:05]\n"
                  "6. **Make the reset e-mail's link last a day** [R5 6:30]\n\n"
                  "The first one is already in Linear as PRO-214.";
    turn.sources = sources;
    turn.includesTeam = false;
    turn.author = "Codex · gpt-6.1-sol";
    return turn;
}

std::optional<std::string> seedDictations(const RecordingLibrary& library, DictationHistory& history, Date now,
                                          const std::optional<std::filesystem::path>& audio) {
    namespace fs = std::filesystem;
    using Kept = FinishedDictation::Kept;
    using std::chrono::minutes;
    const std::string noteText = "Ideas for the offsite: start with the customer calls from March, then split into "
                                 "two groups, one on onboarding and one on billing. Book the room with the long "
                                 "whiteboard and ask Jonas to bring the printed journeys.";

    std::optional<std::string> noteID;
    try {
        RecordingInfo note = library.create(now - minutes(95), RecordingInfo::Kind::voiceNote);
        note.title = "Ideas for the offsite";
        note.duration = 21;
        note.hasMicrophone = true;
        note.transcript = RecordingInfo::Stage::done;
        note.summary = RecordingInfo::Stage::skipped;
        note.upload = RecordingInfo::Stage::skipped;
        const fs::path folder = library.folder(note.id);
        if (audio && !note.videoFile.empty()) {
            std::error_code ignored;
            fs::copy_file(*audio, folder / note.videoFile, fs::copy_options::overwrite_existing, ignored);
        }
        RecordingLibrary::writePrivate(noteText + "\n", folder / "transcript.md");
        library.save(note);
        noteID = note.id;
    } catch (const std::exception&) {
        noteID.reset();
    }

    struct Line {
        int minutesAgo;
        const char* text;
        Kept kept;
        std::optional<std::string> app;
        std::optional<SaveReason> reason;
    };
    const Line lines[] = {
        {12, "Sounds good, I'll send the updated invoice list this afternoon.", Kept::pasted, "Slack", std::nullopt},
        {48, "Can we move the design review to Thursday at ten? Wednesday is full of interviews.", Kept::pasted,
         "Mail", std::nullopt},
        {140, "The export dialog ships on Thursday; the release notes are in the shared folder.", Kept::copied,
         "Firefox", std::nullopt},
        {1510, "Reminder for tomorrow: check the coupon rounding fix on the staging checkout.", Kept::copied,
         std::nullopt, SaveReason::secureField},
        {1620, "Thanks for the notes from the call, I added the two open questions to the doc.", Kept::pasted,
         "Slack", std::nullopt},
    };
    std::vector<DictationHistory::Entry> entries;
    for (const auto& line : lines) {
        DictationHistory::Entry entry;
        entry.id = newUpperCaseUUID();
        entry.date = now - minutes(line.minutesAgo);
        entry.text = line.text;
        entry.kept = line.kept;
        entry.app = line.app;
        entry.reason = line.reason;
        entries.push_back(std::move(entry));
    }
    if (noteID) {
        DictationHistory::Entry entry;
        entry.id = newUpperCaseUUID();
        entry.date = now - minutes(95);
        entry.text = noteText;
        entry.kept = Kept::voiceNote;
        entry.app = "File Manager";
        entry.noteID = noteID;
        entries.push_back(std::move(entry));
    }
    history.save(entries);
    return noteID;
}

} // namespace tovrin
