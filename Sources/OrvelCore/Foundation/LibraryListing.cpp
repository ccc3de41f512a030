#include "OrvelCore/Foundation/LibraryListing.hpp"

#include <algorithm>

namespace tovrin {

LibraryListing::LibraryListing(RecordingLibrary library, const Clock& clock, Clock::Uptime fresh)
    : m_library(std::move(library))
    , m_clock(clock)
    , m_fresh(fresh)
    // Counted before the read: a change that lands while it runs makes the list out of date.
    , m_changesAtRead(RecordingLibrary::changesMade())
    , m_readAt(clock.uptime()) {
    m_read = std::async(std::launch::async, [library = m_library] { return library.allWithUnfinished(); });
}

LibraryListing::~LibraryListing() {
    if (m_read.valid()) m_read.wait();
}

void LibraryListing::join() {
    if (m_read.valid()) m_records = m_read.get();
}

void LibraryListing::readAgain() {
    m_changesAtRead = RecordingLibrary::changesMade();
    m_readAt = m_clock.uptime();
    m_records = m_library.allWithUnfinished();
    m_writing.clear();
    m_split = false;
}

bool LibraryListing::isCurrent() const {
    return RecordingLibrary::changesMade() == m_changesAtRead && m_clock.uptime() - m_readAt <= m_fresh;
}

std::vector<RecordingInfo>& LibraryListing::withUnfinished() {
    join();
    // Asked again once split: read anew rather than put the halves back together.
    if (m_split) readAgain();
    return m_records;
}

void LibraryListing::caughtUp() {
    m_changesAtRead = RecordingLibrary::changesMade();
}

const std::vector<RecordingInfo>& LibraryListing::records() {
    join();
    if (!isCurrent()) readAgain();
    if (!m_split) {
        const auto writing = std::stable_partition(m_records.begin(), m_records.end(),
                                                   [](const RecordingInfo& info) { return !info.writing; });
        m_writing.assign(std::make_move_iterator(writing), std::make_move_iterator(m_records.end()));
        m_records.erase(writing, m_records.end());
        m_split = true;
    }
    return m_records;
}

std::shared_ptr<const std::vector<RecordingInfo>> LibraryListing::everyRecordIfCurrent() {
    join();
    if (!isCurrent()) return nullptr;
    if (!m_split) return std::make_shared<const std::vector<RecordingInfo>>(m_records);
    auto every = std::make_shared<std::vector<RecordingInfo>>(m_records);
    every->insert(every->end(), m_writing.begin(), m_writing.end());
    return every;
}

std::vector<RecordingInfo> LibraryListing::recordsOr(const std::weak_ptr<LibraryListing>& listing,
                                                     const RecordingLibrary& library) {
    if (const auto held = listing.lock()) return held->records();
    return library.all();
}

} // namespace tovrin
