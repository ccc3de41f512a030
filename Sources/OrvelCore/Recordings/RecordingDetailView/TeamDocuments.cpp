#include "OrvelCore/Recordings/RecordingDetailView/TeamDocuments.hpp"

#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Team/HttpSession.hpp"
#include "OrvelCore/Team/S3Client.hpp"

namespace tovrin {

namespace {

// Whether a download failed for passing its limit, which the detail view says in a line.
bool isTooLarge(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const HttpBodyTooLargeError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

TeamDocuments::TeamDocuments(RecordingDetail& detail, TeamSync& team, Hooks hooks)
    : m_detail(detail)
    , m_team(team)
    , m_hooks(std::move(hooks)) {}

TeamDocuments::~TeamDocuments() = default;

bool TeamDocuments::follow() {
    const auto entry = m_detail.sharedEntry();
    if (!entry) {
        m_loadedKey.reset();
        return false;
    }
    if (m_loadedKey == entry->id()) return false;
    m_loadedKey = entry->id();
    load(*entry);
    return true;
}

void TeamDocuments::load(const SharedEntry& entry) {
    std::weak_ptr<bool> life = m_life;
    m_team.mediaURL(entry, [this, life](Result<std::string> address) {
        if (life.expired()) return;
        if (!address) Log::info("team: no media address: " + storageErrorText(address.error()));
        if (m_hooks.media) m_hooks.media(address ? std::optional(address.value()) : std::nullopt);
    });

    m_detail.remoteLoading = entry.hasSummary || entry.hasTranscript;
    if (!m_detail.remoteLoading) return;
    // Each step reads one text when the entry has it, then goes on with the next.
    auto finish = [this, life] {
        if (life.expired()) return;
        m_detail.remoteLoading = false;
        if (m_hooks.changed) m_hooks.changed();
    };
    auto transcript = [this, life, entry, finish] {
        if (life.expired()) return;
        if (!entry.hasTranscript) return finish();
        m_team.sharedText(entry, "transcript.md", [this, life, finish](Result<std::string> text) {
            if (life.expired()) return;
            m_detail.remoteTranscript = text ? std::optional(text.value()) : std::nullopt;
            m_detail.remoteTranscriptTooLong = !text && isTooLarge(text.error());
            finish();
        });
    };
    if (!entry.hasSummary) return transcript();
    m_team.sharedText(entry, "summary.md", [this, life, transcript](Result<std::string> text) {
        if (life.expired()) return;
        m_detail.remoteSummary = text ? std::optional(text.value()) : std::nullopt;
        m_detail.remoteSummaryTooLong = !text && isTooLarge(text.error());
        transcript();
    });
}

void TeamDocuments::copyMediaLink(std::function<void(const std::string& address)> copy) {
    const auto entry = m_detail.sharedEntry();
    if (!entry) return;
    std::weak_ptr<bool> life = m_life;
    m_team.mediaURL(*entry, [life, copy = std::move(copy)](Result<std::string> address) {
        if (life.expired() || !address) return;
        copy(address.value());
    });
}

} // namespace tovrin
