#include "OrvelCore/Design/LongSamples.hpp"

#include <system_error>

#include "OrvelCore/Design/SampleData.hpp"
#include "OrvelCore/Notes/SummaryDocument.hpp"

namespace tovrin {
namespace LongSampleData {

std::string audioNotes() {
    return "# Renewal call with Hollis Studio\n\n"
           "## Summary\n"
           "A call with Hollis Studio about renewing the design contract for next year. Both sides want to keep "
           "working together; the open points are how much of the mobile app the studio takes on, when the new "
           "scope starts and how the monthly hours are billed when a month runs short.\n\n"
           "## Notes\n\n"
           "### Scope\n"
           "- The studio keeps the web app and the marketing site, as this year [0:45]\n"
           "- Mobile screens move to the studio from the second quarter, starting with onboarding [1:30]\n"
           "- Illustrations stay outside the contract and are quoted one by one [4:10]\n"
           "- Design reviews stay weekly, with a written summary after each [4:40]\n\n"
           "### Timing\n"
           "- The current contract ends on 31 January; the renewal should be signed two weeks before [2:40]\n"
           "- The first month of the new scope is a trial with a check-in at the end [6:05]\n"
           "- Holidays in August count as a short month, billed at the hours used [7:20]\n\n"
           "## Tasks\n"
           "1. Send the studio the list of mobile screens for the second quarter [2:10]\n"
           "2. Draft the renewal with the new monthly hours and the trial month [3:20]\n"
           "3. Ask finance whether short months can be billed by the hour [5:05]\n"
           "4. Book the check-in at the end of the trial month [6:40]\n\n"
           "## Decisions\n"
           "- The renewal runs for twelve months with a three-month notice [3:55]\n"
           "- Mobile work starts with onboarding, not with settings [5:40]\n\n"
           "## Open questions\n"
           "- Does the studio need access to the analytics dashboards? [8:15]\n"
           "- Who signs on our side while the head of design is away? [9:02]\n";
}

std::string audioTranscript() {
    return "# Renewal call with Hollis Studio\n\n"
           "**[0:04]** Thanks for making the time, shall we start with what stays the same?\n\n"
           "**[0:45]** The web app and the marketing site stay with us, like this year.\n\n"
           "**[1:30]** From the second quarter we'd like to take the mobile screens too, onboarding first.\n\n"
           "**[2:10]** Then I'll send you the list of the mobile screens we have in mind.\n\n"
           "**[2:40]** The current contract runs out at the end of January, so we should sign mid-month.\n\n"
           "**[3:20]** I'll draft the renewal with the new hours and a trial month at the start.\n\n"
           "**[3:55]** Twelve months with three months' notice works for us.\n\n"
           "**[4:10]** Illustrations we'd rather quote one at a time.\n\n"
           "**[5:05]** For the short months I need to ask finance if we can bill by the hour.\n\n"
           "**[5:40]** Onboarding before settings, agreed.\n\n"
           "**[6:40]** And let's book a check-in at the end of the trial month.\n\n"
           "**[8:15]** One open thing: do you need the analytics dashboards?\n";
}

std::string screenNotes() {
    std::string notes = "# Billing settings walkthrough\n\n"
                        "## Summary\n"
                        "A walk through the billing settings of the admin console, page by page, collecting what "
                        "confuses new admins: the plan card hides the renewal date, invoices cannot be filtered, and "
                        "the tax fields are asked for before anyone knows they are needed.\n\n"
                        "## Tasks\n"
                        "1. Show the renewal date on the plan card, under the price [1:12]\n"
                        "2. Let the invoice list be filtered by year and by status [3:48]\n"
                        "3. Move the tax number fields behind an \"Add tax details\" link [6:05]\n"
                        "4. Keep the card form open after a declined payment instead of clearing it [8:31]\n"
                        "5. Name the seats that are billed next month in the seat counter [11:02]\n"
                        "6. Add a link from each invoice to the payment it belongs to [13:40]\n\n"
                        "## Bugs\n"
                        "1. The currency switch forgets the choice after a reload [4:55]\n"
                        "2. The PDF of a refunded invoice still says \"Paid\" [9:47]\n"
                        "3. The seat counter counts invited people who never joined [12:20]\n\n"
                        "## Notes\n\n";
    const char* pages[][2] = {
        {"Plan", "The plan card shows the price and the seats but not when the plan renews; admins look for it "
                 "in the invoices instead. The upgrade button sits far from the card it changes."},
        {"Invoices", "The list shows every invoice since the account began, newest first, with no way to narrow "
                     "it down. Exports are one PDF at a time."},
        {"Payment", "A declined card clears the whole form, so the admin types the number again. The error "
                    "names the bank's code rather than what to do."},
        {"Tax details", "The tax number and the company address are asked for on the first visit, before any "
                        "invoice exists. Most small teams never need them."},
        {"Seats", "The counter adds invited people who never joined, so the bill looks higher than the team. "
                  "Nobody can tell which seats next month's bill counts."},
        {"Refunds", "Refunded invoices keep their paid stamp in the PDF, and the refund shows only as a line "
                    "in the payment history."}};
    // One bullet a sentence, so that the hover of the recording view has bullets to land on.
    for (const auto& [title, text] : pages) {
        notes += std::string("### ") + title + "\n";
        std::string_view rest(text);
        while (!rest.empty()) {
            const auto end = rest.find(". ");
            const std::string_view sentence = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
            notes += "- " + std::string(sentence) + "\n";
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        }
        notes += "\n";
    }
    notes += "## Decisions\n"
             "- Tax details become optional until the first invoice is issued [6:40]\n"
             "- Declined payments keep the form and say what to try next [8:55]\n\n"
             "## Open questions\n"
             "- Should the invoice export offer one zip of every PDF of a year? [14:30]\n"
             "- Do refunds need their own page, or a filter of the invoice list? [15:10]\n";
    return notes;
}

std::string screenTranscript() {
    return "# Billing settings walkthrough\n\n"
           "**[0:08]** This is the billing area of the admin console, let's go page by page.\n\n"
           "**[1:12]** The plan card has the price, but where does it say when this renews?\n\n"
           "**[3:48]** Invoices: everything since day one, and no filter at all.\n\n"
           "**[4:55]** I switched to euros and after a reload it's dollars again.\n\n"
           "**[6:05]** Why am I asked for a tax number before there is any invoice?\n\n"
           "**[8:31]** The card was declined and the form is empty now, I have to type it all again.\n\n"
           "**[9:47]** This refunded invoice still says paid in the PDF.\n\n"
           "**[11:02]** Which of these seats will be on next month's bill?\n\n"
           "**[12:20]** The counter includes the people who never accepted the invite.\n\n"
           "**[13:40]** From an invoice I'd like to jump to the payment it belongs to.\n";
}

} // namespace LongSampleData

namespace {

namespace fs = std::filesystem;

// Writes one sample record with its notes, transcript and media; the record as saved, or
// none when it could not be made.
std::optional<RecordingInfo> writeSample(const RecordingLibrary& library, Date start, RecordingInfo::Kind kind,
                                         const std::optional<fs::path>& media, std::string title, double duration,
                                         const std::string& notes, const std::string& transcript) {
    RecordingInfo info;
    try {
        info = library.create(start, kind);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    info.title = std::move(title);
    info.duration = duration;
    info.hasMicrophone = true;
    info.hasSystemAudio = kind == RecordingInfo::Kind::audio;
    info.transcript = RecordingInfo::Stage::done;
    info.summary = notes.empty() ? RecordingInfo::Stage::pending : RecordingInfo::Stage::done;
    info.upload = RecordingInfo::Stage::done;
    if (!notes.empty()) {
        info.summaryEngine = "codex";
        info.summaryModel = "gpt-6.1-sol";
    }
    if (kind == RecordingInfo::Kind::screen) {
        info.width = SampleData::sampleVideoWidth;
        info.height = SampleData::sampleVideoHeight;
        info.source = "Firefox";
        info.sourceBundleID = "org.mozilla.firefox";
    } else {
        info.template_ = "meeting";
    }
    try {
        const fs::path folder = library.folder(info.id);
        if (media && !info.videoFile.empty()) {
            std::error_code ignored;
            fs::copy_file(*media, folder / info.videoFile, fs::copy_options::overwrite_existing, ignored);
        }
        if (!notes.empty()) RecordingLibrary::writePrivate(notes, folder / "summary.md");
        if (!transcript.empty()) RecordingLibrary::writePrivate(transcript, folder / "transcript.md");
        library.save(info);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return info;
}

} // namespace

std::optional<LongSamples> writeLongSamples(const RecordingLibrary& library, const LongSampleMedia& media, Date now,
                                            const icu::TimeZone& zone) {
    using namespace LongSampleData;
    const auto screen =
        writeSample(library, SampleData::sampleStart(zone, now, 1, 13, 10), RecordingInfo::Kind::screen,
                    media.video ? media.video(screenDuration) : std::nullopt, std::string(screenTitle), screenDuration,
                    screenNotes(), screenTranscript());
    const auto audio =
        writeSample(library, SampleData::sampleStart(zone, now, 1, 16, 30), RecordingInfo::Kind::audio, media.audio,
                    std::string(audioTitle), audioDuration, audioNotes(), audioTranscript());
    if (!screen || !audio) return std::nullopt;
    return LongSamples{screen->id, audio->id};
}

void writeRelatedSamples(const RecordingLibrary& library, const LongSampleMedia& media, Date now,
                         const icu::TimeZone& zone) {
    // Earlier calls with the same studio: the recording view lists them as one series.
    struct Related {
        std::int64_t daysAgo;
        int hour;
        const char* title;
        double duration;
        const char* notes;
    };
    const Related related[] = {
        {8, 10, "Renewal call with Hollis Studio — hours", 1320,
         "# Renewal call with Hollis Studio — hours\n\n## Summary\n"
         "How many monthly hours the studio needs for the web app and the marketing site.\n\n"
         "## Tasks\n1. Share this year's hours per month with the studio [3:15]\n"},
        {15, 15, "Renewal call with Hollis Studio — first talk", 1790,
         "# Renewal call with Hollis Studio — first talk\n\n## Summary\n"
         "Both sides want to renew; the studio asked to take on the mobile app as well.\n\n"
         "## Decisions\n- The renewal is talked through before the end of the year [6:40]\n"},
        {29, 11, "Renewal call with Hollis Studio — review of the year", 2210, ""},
    };
    for (const auto& sample : related) {
        writeSample(library, SampleData::sampleStart(zone, now, sample.daysAgo, sample.hour, 0),
                    RecordingInfo::Kind::audio, media.audio, sample.title, sample.duration, sample.notes, "");
    }
}

std::optional<EvidenceItem> evidenceCardItem(std::string_view notes, const std::vector<EvidenceItem>& items) {
    const auto tasks = SummaryDocument::taskSections(SummaryDocument::parse(notes).sections);
    if (tasks.empty()) return std::nullopt;
    const SummaryDocument::Item& first = tasks.front().first;
    return EvidenceItem::matching(first.text, first.time, items);
}

} // namespace tovrin
