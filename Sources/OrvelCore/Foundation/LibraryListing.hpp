#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <vector>

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"

namespace tovrin {

// The library read once for the start of the program: on a thread of its own while the rest of
// the start-up goes on, then handed to each part that lists the recordings at launch, and to
// the recordings window when it opens then, instead of each reading every record again.
//
// The list stands for the library only while nothing changed it since the read: once this
// process changed the library (`RecordingLibrary::changesMade`) in a way the list was not
// brought up to date with, or `fresh` has passed (another program, such as the command line,
// may have changed the folders), `records` reads the library again. The start-up holds it for
// that long only; the parts it is handed to keep it weakly. Main thread only, apart from the
// read it starts.
class LibraryListing {
public:
    // How long a list read stands for the folders, at most.
    static constexpr std::chrono::seconds standsFor{10};

    LibraryListing(RecordingLibrary library, const Clock& clock, Clock::Uptime fresh = standsFor);
    ~LibraryListing();
    LibraryListing(const LibraryListing&) = delete;
    LibraryListing& operator=(const LibraryListing&) = delete;

    // Every record as `RecordingLibrary::allWithUnfinished` lists them, waiting for the read;
    // for the launch pass that finishes or removes what a crash left unfinished, before the
    // first `records`. Who changes a record then changes it here too, then calls `caughtUp`.
    std::vector<RecordingInfo>& withUnfinished();
    // The list holds every change this process made to the library so far.
    void caughtUp();

    // The finished records, newest first, as `RecordingLibrary::all` lists them now.
    const std::vector<RecordingInfo>& records();
    // Every record, also those still being written, while the list stands for the library;
    // none once it does not (the caller then reads the folders itself).
    std::shared_ptr<const std::vector<RecordingInfo>> everyRecordIfCurrent();

    // The records from `listing` while the start-up still holds it, else read from `library`.
    static std::vector<RecordingInfo> recordsOr(const std::weak_ptr<LibraryListing>& listing,
                                                const RecordingLibrary& library);

private:
    void join();
    void readAgain();
    bool isCurrent() const;

    RecordingLibrary m_library;
    const Clock& m_clock;
    Clock::Uptime m_fresh;
    std::future<std::vector<RecordingInfo>> m_read;
    std::vector<RecordingInfo> m_records;  // every record until the first `records`, then the finished ones
    std::vector<RecordingInfo> m_writing;  // after the first `records`: those still being written
    bool m_split = false;
    std::uint64_t m_changesAtRead = 0;
    Clock::Uptime m_readAt{};
};

} // namespace tovrin
