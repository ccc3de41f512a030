#include "OrvelCore/SettingsFile/SettingsStore.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "Support/FakeFileWatcher.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/NamedPipe.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SettingsStoreTest : public ::testing::Test {
protected:
    fs::path file() const { return m_root / "config/settings.json"; }
    void writeFile(const std::string& text) {
        fs::create_directories(file().parent_path());
        std::ofstream(file()) << text;
    }
    SettingsStore makeStore() {
        return SettingsStore(file(), [this](const std::string& text) { problems.push_back(text); });
    }
    fs::path asideFile() const { return file().parent_path() / "settings.unreadable.json"; }
    // Saves the current settings with one change; returns what was saved.
    static Settings saveAChange(SettingsStore& store) {
        Settings changed = store.current();
        changed.recording.openOnStop = false;
        store.save(changed);
        return changed;
    }
    // The change was taken, and the one problem reported says where the old file was set aside.
    void expectChangeSavedAndFileSetAside(const SettingsStore& store) {
        EXPECT_FALSE(store.current().recording.openOnStop);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("set aside as " + asideFile().string()), std::string::npos);
    }

    TemporaryFolder m_root;
    std::vector<std::string> problems;
    // The watcher and the queue outlive every store a test makes.
    ManualMainQueue queue;
    FakeFileWatcher watcher;
};

TEST_F(SettingsStoreTest, aMissingFileGivesTheDefaultsSilently) {
    auto store = makeStore();
    EXPECT_EQ(store.current(), Settings{});
    EXPECT_TRUE(problems.empty());
    EXPECT_FALSE(store.problem());
}

TEST_F(SettingsStoreTest, aRefusedFileGivesTheDefaultsAndOneLine) {
    writeFile(R"({"recording": {"microphone": "no"}})");
    auto store = makeStore();
    EXPECT_EQ(store.current(), Settings{});
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(file().string()), std::string::npos);
    EXPECT_TRUE(store.problem());
}

TEST_F(SettingsStoreTest, aFileFarLargerThanAnySettingsIsRefusedUnreadAndSetAsideAtTheNextSave) {
    // Settings that would decode, then blanks past 4 MiB.
    const std::string text = R"({"recording": {"openOnStop": false}})";
    writeFile(text + std::string((4u << 20) + 1 - text.size(), ' '));
    auto store = makeStore();
    EXPECT_EQ(store.current(), Settings{});
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(file().string()), std::string::npos);
    problems.clear();
    saveAChange(store);
    EXPECT_EQ(fs::file_size(asideFile()), (4u << 20) + 1);
    expectChangeSavedAndFileSetAside(store);
}

TEST_F(SettingsStoreTest, aNamedPipeAsTheFileIsRefusedAtOnceAndNeverReplaced) {
    fs::create_directories(file().parent_path());
    const NamedPipe pipe(file()); // an open of it would wait for a writer for good
    auto store = makeStore();
    EXPECT_EQ(store.current(), Settings{});
    store.save(Settings{});
    EXPECT_FALSE(pipe.releasedAReader()) << "waited on the pipe";
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems.front().find(file().string() + ": filesystem error: not a regular file"), std::string::npos)
        << problems.front();
    EXPECT_EQ(Paths::fileType(file()), Paths::FileType::other) << "the pipe was replaced";
}

TEST_F(SettingsStoreTest, loadsTheFileAtOnce) {
    writeFile(R"({"model": {"id": "whisper-small"}, "dock": {"show": false}})");
    auto store = makeStore();
    EXPECT_EQ(store.current().model.id, "whisper-small");
    EXPECT_FALSE(store.current().dock.show);
}

TEST_F(SettingsStoreTest, saveWritesPrivatelyAndPublishesOnlyADifference) {
    auto store = makeStore();
    std::vector<std::pair<Settings, Settings>> calls;
    store.observers.push_back([&](const Settings& old, const Settings& updated) { calls.emplace_back(old, updated); });
    int changes = 0;
    auto connection = store.changed.connect([&] { ++changes; });

    store.save(store.current());
    EXPECT_TRUE(fs::exists(file()));
    EXPECT_TRUE(calls.empty());

    Settings changed = store.current();
    changed.recording.openOnStop = false;
    store.save(changed);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].first.recording.openOnStop);
    EXPECT_FALSE(calls[0].second.recording.openOnStop);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(store.current().recording.openOnStop);

    struct stat info {};
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(readFile(file()), changed.encoded());
}

TEST_F(SettingsStoreTest, aFailedSaveIsLoggedAndKeepsTheCurrentSettings) {
    std::ofstream(m_root / "config") << "a file where the folder should be";
    auto store = makeStore();
    Settings changed = store.current();
    changed.dock.show = false;
    store.save(changed);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind("couldn't save " + file().string() + ": ", 0), 0u);
    EXPECT_TRUE(store.current().dock.show);
}

TEST_F(SettingsStoreTest, anUnknownSectionSurvivesASave) {
    writeFile(R"({"future": {"keep": "me/please"}, "integrations": {"agentFolder": "~/work"}})");
    auto store = makeStore();
    Settings changed = store.current();
    changed.dock.show = false;
    store.save(changed);
    const Json written = json::parse(*readFile(file()));
    EXPECT_EQ(written["future"]["keep"], "me/please");
    EXPECT_EQ(written["integrations"]["agentFolder"], "~/work");
}

TEST_F(SettingsStoreTest, aSymbolicLinkTheUserMadeStaysAndItsTargetIsReplaced) {
    fs::create_directories(m_root / "dotfiles");
    std::ofstream(m_root / "dotfiles/settings.json") << "{}";
    fs::create_directories(file().parent_path());
    fs::create_symlink(m_root / "dotfiles/settings.json", file());
    auto store = makeStore();
    Settings changed = store.current();
    changed.dock.show = false;
    store.save(changed);
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(readFile(m_root / "dotfiles/settings.json"), changed.encoded());
}

TEST_F(SettingsStoreTest, aSaveOverAFileThatDoesNotDecodeKeepsItsTextAside) {
    const std::string broken = R"({"dock": {"show": false,})";
    struct Case {
        const char* name;
        bool throughLink;
    };
    for (const Case& example : {Case{"a plain file", false}, Case{"a link the user made", true}}) {
        SCOPED_TRACE(example.name);
        fs::remove_all(m_root.path());
        fs::create_directories(file().parent_path());
        const fs::path target = example.throughLink ? m_root / "dotfiles/settings.json" : file();
        fs::create_directories(target.parent_path());
        std::ofstream(target) << broken;
        if (example.throughLink) fs::create_symlink(target, file());
        auto store = makeStore();
        problems.clear();

        Settings changed = saveAChange(store);

        const fs::path aside = asideFile();
        EXPECT_EQ(readFile(aside), broken);
        struct stat info {};
        ASSERT_EQ(::stat(aside.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(readFile(target), changed.encoded());
        EXPECT_EQ(fs::is_symlink(file()), example.throughLink);
        expectChangeSavedAndFileSetAside(store);

        // A file that decodes is replaced without a copy.
        fs::remove(aside);
        changed.recording.openOnStop = true;
        store.save(changed);
        EXPECT_FALSE(fs::exists(aside));
        EXPECT_EQ(problems.size(), 1u);
    }
}

// A typo found at the start leaves the defaults in force: the file is kept aside before the
// start writes over it, and the store can say where and which sections went back to defaults.
TEST_F(SettingsStoreTest, aFileRefusedAtTheStartIsKeptAsideAndSaysWhatWasReset) {
    const std::string typo = R"({"onboarding": {"completed": true}, "team" : {"workspaceName": "Acme"},
                                "hotkey": {"key": "right-shift",}})";
    writeFile(typo);
    auto store = makeStore();
    EXPECT_FALSE(store.setAside());
    const auto aside = store.setAsideAtStart();
    ASSERT_TRUE(aside);
    EXPECT_EQ(aside->copy, asideFile());
    EXPECT_EQ(readFile(asideFile()), typo);
    EXPECT_EQ(aside->sections, (std::vector<std::string>{"hotkey", "onboarding", "team"}));
    EXPECT_FALSE(aside->reason.empty());
    // The defaults take the file's place at once; asked again, or after the first save, it is
    // the same record and no second copy.
    EXPECT_EQ(readFile(file()), store.current().encoded());
    saveAChange(store);
    EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()), 2)
        << "settings.json and one copy";
    EXPECT_EQ(store.setAside(), aside);
    EXPECT_EQ(store.setAsideAtStart(), aside);
    ASSERT_EQ(problems.size(), 1u) << "one cause, one warning: the refusal, not the keeping aside too";
    EXPECT_NE(problems[0].find("keeping the settings in force"), std::string::npos) << problems[0];

    // A file read at the start and broken later is kept aside too, but nothing was reset.
    writeFile(R"({"dock": {"show": false}})");
    fs::remove(asideFile());
    auto good = makeStore();
    writeFile("{");
    saveAChange(good);
    EXPECT_TRUE(fs::exists(asideFile()));
    EXPECT_FALSE(good.setAside());
    EXPECT_FALSE(good.setAsideAtStart());
}

// While it lives, the calling thread no longer has the capabilities that let root read and
// search any file, so the mode bits hold for it as for any user. Capabilities belong to a
// thread: the rest of the process keeps its own, and they come back at the end.
class WithoutReadOverride {
public:
    WithoutReadOverride() {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0) return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            lowered[capability / 32].effective &= ~(1u << (capability % 32));
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~WithoutReadOverride() {
        if (m_lowered) ::syscall(SYS_capset, &m_header, m_saved);
    }
    WithoutReadOverride(const WithoutReadOverride&) = delete;
    WithoutReadOverride& operator=(const WithoutReadOverride&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};

TEST_F(SettingsStoreTest, aSaveOverAFileThatCannotBeReadMovesItAside) {
    writeFile(R"({"dock": {"show": false}})");
    fs::permissions(file(), fs::perms::none);
    const WithoutReadOverride unprivileged;
    if (const int descriptor = ::open(file().c_str(), O_RDONLY); descriptor >= 0) {
        ::close(descriptor);
        GTEST_SKIP() << "this process reads a file of mode 000 even without its read override";
    }
    auto store = makeStore();
    problems.clear();
    const Settings changed = saveAChange(store);
    EXPECT_TRUE(fs::exists(asideFile()));
    EXPECT_EQ(readFile(file()), changed.encoded());
    expectChangeSavedAndFileSetAside(store);
}

TEST_F(SettingsStoreTest, keepsTheLastGoodSettingsWhileTheFileIsBrokenAndPublishesWhenMended) {
    writeFile(R"({"dock": {"show": false}})");
    auto store = makeStore();
    store.startWatching(watcher, queue);
    int changes = 0;
    auto connection = store.changed.connect([&] { ++changes; });

    writeFile(R"({"dock": {"show": )");
    watcher.touch(file().parent_path(), "settings.json");
    queue.advanceBy(1s);
    EXPECT_FALSE(store.current().dock.show);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(store.problem());
    EXPECT_EQ(problems.size(), 1u);

    // The same breakage reported again is not logged twice.
    watcher.touch(file().parent_path(), "settings.json");
    queue.advanceBy(1s);
    EXPECT_EQ(problems.size(), 1u);

    writeFile(R"({"dock": {"show": true}, "model": {"id": "whisper-small"}})");
    watcher.touch(file().parent_path(), "settings.json");
    watcher.touch(file().parent_path(), "other.json");
    queue.advanceBy(1s);
    EXPECT_TRUE(store.current().dock.show);
    EXPECT_EQ(store.current().model.id, "whisper-small");
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(store.problem());
}

TEST_F(SettingsStoreTest, anEditWhereALinkedFilePointsIsReloaded) {
    fs::create_directories(m_root / "dotfiles");
    std::ofstream(m_root / "dotfiles/tovrin-settings.json") << "{}";
    fs::create_directories(file().parent_path());
    fs::create_symlink(m_root / "dotfiles/tovrin-settings.json", file());
    auto store = makeStore();
    store.startWatching(watcher, queue);

    std::ofstream(m_root / "dotfiles/tovrin-settings.json") << R"({"dock": {"show": false}})";
    watcher.touch(fs::canonical(m_root / "dotfiles"), "other.json");
    queue.advanceBy(1s);
    EXPECT_TRUE(store.current().dock.show);
    watcher.touch(fs::canonical(m_root / "dotfiles"), "tovrin-settings.json");
    queue.advanceBy(1s);
    EXPECT_FALSE(store.current().dock.show);
}

TEST_F(SettingsStoreTest, changesInQuickSuccessionReloadOnce) {
    writeFile("{}");
    auto store = makeStore();
    store.startWatching(watcher, queue);
    int changes = 0;
    auto connection = store.changed.connect([&] { ++changes; });
    writeFile(R"({"dock": {"show": false}})");
    for (int event = 0; event < 5; ++event) {
        watcher.touch(file().parent_path(), "settings.json");
        queue.advanceBy(10ms);
    }
    queue.advanceBy(1s);
    EXPECT_EQ(changes, 1);
}

TEST_F(SettingsStoreTest, ensureFileWritesOnlyWhenNothingIsThere) {
    auto store = makeStore();
    store.ensureFile();
    EXPECT_EQ(readFile(file()), Settings{}.encoded());
    writeFile(R"({"dock": {"show": false}})");
    store.ensureFile();
    EXPECT_EQ(readFile(file()), R"({"dock": {"show": false}})");
}

} // namespace
} // namespace tovrin
