#include "OrvelCore/Foundation/LibraryListing.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "OrvelCore/Foundation/Files.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> idsOf(const std::vector<RecordingInfo>& records) {
    std::vector<std::string> ids;
    for (const auto& record : records)
        ids.push_back(record.id);
    return ids;
}

class LibraryListingTest : public ::testing::Test {
public: // the table's steps work on the fixture
    RecordingInfo add(const std::string& id, int minutesAgo, bool writing = false) {
        RecordingInfo info;
        info.id = id;
        info.createdAt = std::chrono::system_clock::now() - std::chrono::minutes(minutesAgo);
        info.writing = writing;
        std::filesystem::create_directories(library.folder(id));
        library.save(info);
        return info;
    }

    TemporaryFolder folder;
    RecordingLibrary library{folder.path()};
    ManualMainQueue clock;
};

TEST_F(LibraryListingTest, theFinishedRecordsAreListedAsTheLibraryListsThemAndTheUnfinishedOnesKeptApart) {
    add("old", 30);
    add("new", 10);
    add("being written", 5, true);
    LibraryListing listing(library, clock);
    EXPECT_EQ(idsOf(listing.withUnfinished()), (std::vector<std::string>{"being written", "new", "old"}));
    EXPECT_EQ(idsOf(listing.records()), idsOf(library.all()));
    const auto every = listing.everyRecordIfCurrent();
    ASSERT_TRUE(every);
    EXPECT_EQ(idsOf(*every), (std::vector<std::string>{"new", "old", "being written"}));
}

// What happens between the read and the next list decides whether that list is read anew.
// "unseen" is written as another program would write it, without this process counting it:
// listed only when the folders are read again.
TEST_F(LibraryListingTest, aListIsReadAgainOnceThisProcessChangedTheLibraryOrItsTimePassed) {
    using Between = std::function<void(LibraryListingTest&, LibraryListing&)>;
    struct Case {
        const char* name;
        Between between;
        std::vector<std::string> listed;
    };
    const std::vector<Case> cases{
        {"nothing", [](LibraryListingTest&, LibraryListing&) {}, {"first"}},
        {"a record saved", [](LibraryListingTest& test, LibraryListing&) { test.add("added", 1); },
         {"added", "unseen", "first"}},
        {"a recording moved away",
         [](LibraryListingTest& test, LibraryListing&) {
             std::filesystem::remove_all(test.library.folder("first"));
             RecordingLibrary::changed();
         },
         {"unseen"}},
        {"a save the list was brought up to date with",
         [](LibraryListingTest& test, LibraryListing& listing) {
             auto& every = listing.withUnfinished();
             every.insert(every.begin(), test.add("added", 1));
             listing.caughtUp();
         },
         {"added", "first"}},
        {"the time a list stands for the folders", [](LibraryListingTest& test, LibraryListing&) { test.clock.advanceBy(11s); },
         {"unseen", "first"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TemporaryFolder scratch;
        library = RecordingLibrary{scratch.path()};
        add("first", 20);
        LibraryListing listing(library, clock);
        listing.withUnfinished();
        RecordingInfo unseen;
        unseen.id = "unseen";
        unseen.createdAt = std::chrono::system_clock::now() - std::chrono::minutes(5);
        std::filesystem::create_directories(library.folder(unseen.id));
        writeFileInFolder(library.folder(unseen.id), RecordingLibrary::recordFileName, unseen.encoded(), 0600);
        test.between(*this, listing);
        EXPECT_EQ(idsOf(listing.records()), test.listed);
    }
}

} // namespace
} // namespace tovrin
