#include "OrvelCore/Meetings/MeetingImageStore.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <future>
#include <mutex>

#include "OrvelCore/Foundation/Files.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Key = MeetingIdentity::ImageKey;

// Reads pictures of the form "IMG <width> <height> <frames>" followed by any padding.
class FakeProbe final : public ImageProbe {
public:
    std::optional<Facts> probe(std::string_view bytes) override {
        if (!bytes.starts_with("IMG ")) return std::nullopt;
        Facts facts;
        if (std::sscanf(std::string(bytes.substr(0, 40)).c_str(), "IMG %d %d %d", &facts.width, &facts.height,
                        &facts.frames) != 3)
            return std::nullopt;
        return facts;
    }
};

std::string picture(int width = 96, int height = 96, int frames = 1, std::size_t size = 0) {
    std::string bytes = "IMG " + std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(frames);
    if (bytes.size() < size) bytes.resize(size, ' ');
    return bytes;
}

mode_t modeOf(const std::filesystem::path& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode & 0777;
}

class MeetingImageStoreTest : public ::testing::Test {
protected:
    MeetingImageStoreTest() { queue.setNow(Date{} + std::chrono::seconds(1'767'225'600)); }

    std::unique_ptr<MeetingImageStore> make() {
        return std::make_unique<MeetingImageStore>(folder / "meeting-images", queue, queue, probe,
                                                   [this](const std::string& url) -> std::optional<std::string> {
                                                       if (during) during(url);
                                                       std::lock_guard lock(fetchedMutex);
                                                       ++fetches;
                                                       fetched.push_back(url);
                                                       return answer;
                                                   });
    }
    std::optional<std::string> image(MeetingImageStore& store, const Key& key) {
        std::optional<std::optional<std::string>> result;
        store.image(key, [&](std::optional<std::string> bytes) { result = std::move(bytes); });
        queue.runUntil([&] { return result.has_value(); });
        return *result;
    }

    TemporaryFolder folder;
    ManualMainQueue queue;
    FakeProbe probe;
    std::optional<std::string> answer = picture();
    std::atomic<int> fetches = 0;
    std::mutex fetchedMutex;
    std::vector<std::string> fetched;
    std::function<void(const std::string& url)> during; // runs inside each download
    const Key person = Key::forEmail("ana@acme.com");
    const Key company{Key::Kind::company, "acme.com"};
};

TEST_F(MeetingImageStoreTest, fetchesOnceKeepsTheFileAndRemembers) {
    auto store = make();
    std::vector<std::optional<std::string>> results;
    store->image(person, [&](auto bytes) { results.push_back(bytes); });
    store->image(person, [&](auto bytes) { results.push_back(bytes); });
    queue.runUntil([&] { return results.size() == 2; });
    EXPECT_EQ(fetches, 1) << "two requests for one key while it is fetched: one download";
    EXPECT_EQ(results[0], picture());
    EXPECT_EQ(results[1], picture());
    EXPECT_EQ(fetched.front(), *person.url());
    const auto file = folder / "meeting-images" / MeetingImageStore::fileName(person);
    EXPECT_EQ(readFile(file), picture());
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(folder / "meeting-images"), 0700u);

    auto again = make(); // a later run: the fresh file answers
    EXPECT_EQ(image(*again, person), picture());
    EXPECT_EQ(fetches, 1);
}

TEST_F(MeetingImageStoreTest, aSlowDownloadHoldsUpNoOtherKey) {
    auto store = make();
    // The person's download lasts until the company's has been asked for: one at a time, this
    // would never end.
    std::promise<void> companyAsked;
    auto asked = companyAsked.get_future().share();
    during = [&, asked](const std::string& url) {
        if (url == *person.url())
            EXPECT_EQ(asked.wait_for(20s), std::future_status::ready) << "the other key waited behind this one";
        else
            companyAsked.set_value();
    };
    std::optional<std::optional<std::string>> forPerson;
    std::optional<std::optional<std::string>> forCompany;
    store->image(person, [&](auto bytes) { forPerson = bytes; });
    store->image(company, [&](auto bytes) { forCompany = bytes; });
    queue.runUntil([&] { return forPerson && forCompany; });
    EXPECT_EQ(*forPerson, picture());
    EXPECT_EQ(*forCompany, picture());
    EXPECT_EQ(fetches, 2);
}

TEST_F(MeetingImageStoreTest, whatIsNotFoundIsRememberedForAnHour) {
    auto store = make();
    answer.reset();
    EXPECT_EQ(image(*store, company), std::nullopt);
    queue.advanceBy(59min);
    EXPECT_EQ(image(*store, company), std::nullopt);
    EXPECT_EQ(fetches, 1);
    queue.advanceBy(1min);
    answer = picture();
    EXPECT_EQ(image(*store, company), picture());
    EXPECT_EQ(fetches, 2);
}

TEST_F(MeetingImageStoreTest, keysWithoutAnAddressAndPreviewsAskNothing) {
    auto store = make();
    EXPECT_EQ(image(*store, Key{Key::Kind::person, "not-a-digest"}), std::nullopt);
    EXPECT_EQ(image(*store, Key{Key::Kind::company, "Acme.COM"}), std::nullopt);
    EXPECT_EQ(fetches, 0);
    store->setPreview(std::map<Key, std::string>{{person, "sample"}});
    EXPECT_EQ(image(*store, person), "sample");
    EXPECT_EQ(image(*store, company), std::nullopt);
    EXPECT_EQ(fetches, 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "meeting-images"));
}

TEST_F(MeetingImageStoreTest, anOldFileServesWhenTheServiceCannotBeReached) {
    std::filesystem::create_directories(folder / "meeting-images");
    const auto file = folder / "meeting-images" / MeetingImageStore::fileName(person);
    writeFileAtomically(file, picture(64, 64));
    const auto old = std::filesystem::last_write_time(file) - std::chrono::hours(24 * 31);
    std::filesystem::last_write_time(file, old);
    queue.setNow(std::chrono::system_clock::now());
    answer.reset();
    auto store = make();
    EXPECT_EQ(image(*store, person), picture(64, 64));
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(std::filesystem::last_write_time(file), old) << "the file keeps its date and is tried again later";
    EXPECT_EQ(image(*store, person), picture(64, 64));
    EXPECT_EQ(fetches, 1) << "kept in memory";
}

TEST_F(MeetingImageStoreTest, theDiskKeepsTheNewest256) {
    std::filesystem::create_directories(folder / "meeting-images");
    for (int index = 0; index < 256; ++index) {
        const auto file = folder / "meeting-images" / ("old-" + std::to_string(index));
        writeFileAtomically(file, picture());
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::hours(1000 - index));
    }
    auto store = make();
    image(*store, person);
    EXPECT_FALSE(std::filesystem::exists(folder / "meeting-images" / "old-0"));
    EXPECT_TRUE(std::filesystem::exists(folder / "meeting-images" / "old-1"));
    EXPECT_TRUE(std::filesystem::exists(folder / "meeting-images" / MeetingImageStore::fileName(person)));
}

TEST(MeetingImageChecks, usablePicturesAndRedirects) {
    FakeProbe probe;
    const std::pair<std::string, bool> pictures[] = {
        {picture(), true},
        {picture(96, 96, 1, MeetingImageStore::largestPicture), true},
        {picture(96, 96, 1, MeetingImageStore::largestPicture + 1), false},
        {picture(1025, 10), false},
        {picture(1024, 1024), true},
        {picture(0, 10), false},
        {picture(96, 96, 17), false},
        {picture(96, 96, 16), true},
        {"<svg/>", false},
    };
    for (const auto& [bytes, usable] : pictures)
        EXPECT_EQ(MeetingImageStore::isUsableImage(bytes, probe), usable) << bytes.substr(0, 20) << " " << bytes.size();

    const std::pair<const char*, bool> redirects[] = {
        {"https://secure.gravatar.com/avatar/x", true},
        {"https://external-content.duckduckgo.com/ip3/a.ico", true},
        {"http://secure.gravatar.com/avatar/x", false},
        {"https://example.com/avatar/x", false},
        {"https://user@secure.gravatar.com/avatar/x", false},
    };
    for (const auto& [url, allowed] : redirects)
        EXPECT_EQ(MeetingImageStore::allowsRedirect(url), allowed) << url;
}

} // namespace
} // namespace tovrin
