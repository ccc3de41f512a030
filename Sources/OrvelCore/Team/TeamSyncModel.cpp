#include "OrvelCore/Team/TeamSyncModel.hpp"

#include <algorithm>
#include <random>

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/MediaLength.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Processing/RecordingProcessor.hpp"
#include "OrvelCore/Team/HostedTeamClient.hpp"
#include "OrvelCore/Team/S3Client.hpp"
#include "OrvelCore/Team/TeamJoin.hpp"

namespace tovrin {
namespace {

constexpr auto credentialLifetime = std::chrono::seconds(60);
constexpr auto firstWait = std::chrono::seconds(2);
constexpr auto longestWait = std::chrono::seconds(30);

std::optional<std::string> readText(const std::filesystem::path& file) {
    try {
        // A text over its limit would be refused by every teammate who opened it.
        return readFile(file, {.largest = RecordingLibrary::largestText(file.filename().native())});
    } catch (const std::exception&) {
        return std::nullopt; // not a file, unreadable or far too large: not shared
    }
}

std::string bucketIdentity(const TeamSettings& team) {
    return "s3:" + team.endpoint + "/" + team.bucket + "/" + team.prefix;
}

// The upload fields that an upload stamps and keeps over fresh reads.
struct Stamp {
    std::optional<std::string> author;
    std::optional<std::string> target;
    std::string folder;
    std::string entry;
    void apply(RecordingInfo& info, RecordingInfo::Stage stage) const {
        info.author = author;
        info.uploadTarget = target;
        info.uploadFolder = folder;
        info.sharedEntryKey = entry;
        info.upload = stage;
    }
};

// Six characters of 36: two members of one name meet in one folder once in two billion.
std::string newFolderSuffix() {
    static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device source;
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string suffix;
    for (int index = 0; index < 6; ++index)
        suffix += alphabet[pick(source)];
    return suffix;
}

} // namespace

template <class Function>
auto TeamSyncModel::alive(Function function) const {
    return [life = std::weak_ptr<bool>(m_life), function = std::move(function)](auto&&... arguments) mutable {
        if (life.expired()) return;
        function(std::forward<decltype(arguments)>(arguments)...);
    };
}

TeamSyncModel::BucketFactory TeamSyncModel::s3Buckets(HttpSession& session, const Clock& clock) {
    return [&session, &clock](const TeamSettings& settings,
                              const TeamKeychain::Keys& keys) -> std::shared_ptr<TeamStorage> {
        auto client = S3Client::make(settings, keys, session, clock);
        if (!client) return nullptr;
        return std::make_shared<S3Client>(std::move(*client));
    };
}

TeamSyncModel::TeamSyncModel(Services services)
    : m_services(std::move(services)) {}

TeamSyncModel::~TeamSyncModel() = default;

void TeamSyncModel::forgetCredentials() {
    m_keys.reset();
    m_sessionToken.reset();
}

std::shared_ptr<TeamStorage> TeamSyncModel::storage() const {
    if (m_services.allowsAccess && !m_services.allowsAccess()) return nullptr;
    const TeamSettings settings = team();
    if (storageOverride && settings.isConfigured()) return storageOverride;
    const auto now = m_services.clock.uptime();
    if (!m_credentialsEverRead || now - m_credentialsReadAt > credentialLifetime) {
        m_keys.reset();
        m_sessionToken.reset();
        m_credentialsReadAt = now;
        m_credentialsEverRead = true;
    }
    // A hosted workspace never falls back to the bucket.
    if (!settings.workspaceID.empty()) {
        if (!m_sessionToken) m_sessionToken = TeamJoin::sessionToken(settings, m_services.keychain);
        if (!*m_sessionToken || !m_services.session) return nullptr;
        return std::make_shared<HostedTeamClient>(settings.serviceURL(), **m_sessionToken, *m_services.session);
    }
    if (!settings.hasBucket()) return nullptr;
    if (!m_keys) m_keys = TeamKeychain(m_services.keychain).keys();
    if (!*m_keys) return nullptr;
    return m_services.makeBucket(settings, **m_keys);
}

std::pair<std::string, std::string> TeamSyncModel::member() const {
    const TeamSettings settings = team();
    const auto fullName = m_services.accountFullName ? m_services.accountFullName() : std::nullopt;
    const std::string name = settings.effectiveMemberName(fullName).value_or("");
    if (!settings.workspaceID.empty() && !settings.memberSlug.empty()) return {name, settings.memberSlug};
    if (!settings.workspaceID.empty()) return {name, TeamSettings::slug(name)};
    const std::string slug = TeamLayout::bucketMemberSlug(name);
    if (!settings.hasFolderSuffix()) return {name, slug};
    return {name, slug + "-" + settings.folderSuffix};
}

std::optional<std::string> TeamSyncModel::keepFolderSuffix() {
    Settings settings = m_services.settings.current();
    // A hosted workspace names its members' folders itself.
    if (!settings.team.workspaceID.empty() || settings.team.hasFolderSuffix()) return std::nullopt;
    settings.team.folderSuffix = newFolderSuffix();
    return m_services.settings.save(settings);
}

std::string TeamSyncModel::root() const {
    const TeamSettings settings = team();
    if (!settings.workspaceID.empty()) return "";
    const std::string folder = Unicode::trimmedCharacters(settings.prefix, "/ ");
    return folder.empty() ? "" : folder + "/";
}

std::optional<std::string> TeamSyncModel::identity() const {
    const TeamSettings settings = team();
    if (!settings.workspaceID.empty()) return "tovrin:" + settings.workspaceID + "/" + settings.memberSlug;
    if (settings.hasBucket()) return bucketIdentity(settings);
    return std::nullopt;
}

std::optional<std::string> TeamSyncModel::identity(const RecordingInfo& info) const {
    if (info.uploadTarget) return info.uploadTarget;
    const TeamSettings settings = team();
    if ((info.upload == RecordingInfo::Stage::done || info.shared) && settings.hasBucket())
        return bucketIdentity(settings);
    return std::nullopt;
}

bool TeamSyncModel::isForeign(const RecordingInfo& info) const {
    const auto own = identity(info);
    if (!own) return false;
    const auto current = identity();
    return !current || *current != *own;
}

std::string TeamSyncModel::folderKey(const std::string& id) const {
    return TeamLayout::folderKey(root(), member().second, id);
}

std::string TeamSyncModel::entryKey(const std::string& id) const {
    return TeamLayout::entryKey(root(), member().second, id);
}

TeamSyncModel::Published TeamSyncModel::published(const RecordingInfo& record) const {
    const std::string rootNow = root();
    auto under = [&](std::string slug) {
        Published keys{std::move(slug), "", ""};
        keys.folder = TeamLayout::folderKey(rootNow, keys.slug, record.id);
        keys.entry = TeamLayout::entryKey(rootNow, keys.slug, record.id);
        return keys;
    };
    if (record.uploadFolder && record.sharedEntryKey) {
        const auto slug = TeamLayout::slugOfFolder(*record.uploadFolder, rootNow, record.id);
        if (slug && *record.sharedEntryKey == TeamLayout::entryKey(rootNow, *slug, record.id)) return under(*slug);
    }
    // Before the keys were kept, a bucket upload went under the slug of its author's name, by
    // the settings' rule of the time.
    if (!record.uploadFolder && record.author && record.uploadTarget && record.uploadTarget->starts_with("s3:"))
        return under(TeamSettings::slug(*record.author));
    return under(member().second);
}

bool TeamSyncModel::isOwn(const SharedEntry& entry) const {
    return m_ownEntries.contains(TeamLayout::entryKey(root(), entry.memberSlug, entry.recordingID));
}

void TeamSyncModel::rememberOwnEntries() {
    m_ownEntries.clear();
    for (const RecordingInfo& record : m_services.library.all())
        if ((record.shared || record.upload == RecordingInfo::Stage::done) && !isForeign(record))
            m_ownEntries.insert(published(record).entry);
}

void TeamSyncModel::setPreviewShared(std::vector<SharedEntry> entries) {
    rememberOwnEntries();
    m_shared = std::move(entries);
    changed();
}

std::optional<RecordingInfo> TeamSyncModel::read(const std::string& id) const {
    try {
        return m_services.library.load(id);
    } catch (const std::exception&) {
        return std::nullopt; // an id that is no single name is no recording
    }
}

void TeamSyncModel::save(const RecordingInfo& info) const {
    try {
        m_services.library.save(info);
    } catch (const std::exception& error) {
        Log::info(std::string("team: could not save the record: ") + error.what());
    }
}

void TeamSyncModel::setLastError(std::optional<std::string> text) {
    m_lastError = std::move(text);
    changed.emit();
}

void TeamSyncModel::refresh(std::function<void()> completion) {
    if (m_previewing) return completion();
    const auto store = storage();
    if (!store) {
        m_shared.clear();
        changed.emit();
        return completion();
    }
    const auto remembered = identity();
    const std::string rootNow = root();
    m_refreshing = true;
    changed.emit();

    struct Gathering {
        std::vector<std::string> keys;
        std::set<std::string> seen; // a key listed twice is read once
        std::size_t next = 0;
        std::size_t running = 0;  // downloads asked for and not answered, running or waiting
        std::size_t decoding = 0; // answers being read
        bool listed = false;
        bool failed = false;
        bool over = false; // published, failed or out of time
        MainQueue::TimerID deadline{};
        std::vector<SharedEntry> entries;
        std::function<void()> startNext; // holds the gathering weakly: no cycle outlives the refresh
    };
    auto gathering = std::make_shared<Gathering>();
    auto publish = [this, remembered, completion](Gathering& gathered) {
        gathered.over = true;
        m_services.queue.cancel(gathered.deadline);
        if (identity() != remembered) {
            m_refreshing = false;
            changed.emit();
            return completion();
        }
        std::stable_sort(gathered.entries.begin(), gathered.entries.end(),
                         [](const SharedEntry& a, const SharedEntry& b) { return a.createdAt > b.createdAt; });
        rememberOwnEntries();
        m_shared = std::move(gathered.entries);
        m_lastError.reset();
        m_refreshing = false;
        changed.emit();
        completion();
    };
    // At most a few downloads at once: a large team must not open hundreds of transfers. They
    // start as the pages of the listing come, so the listing and the downloads overlap. Where
    // the storage queues its own transfers, as many again are asked for ahead and wait there:
    // a download that ends is followed on its connection at once, not after the main thread
    // has come round to its answer.
    const auto downloads = store->withTransferLimit(refreshDownloads);
    const std::size_t asked = downloads ? 2 * refreshDownloads : refreshDownloads;
    gathering->startNext = [this, store = downloads ? downloads : store, asked, rootNow,
                            weak = std::weak_ptr<Gathering>(gathering), publish] {
        const auto held = weak.lock();
        if (!held) return;
        while (held->running < asked && held->next < held->keys.size()) {
            const std::string key = held->keys[held->next++];
            ++held->running;
            store->get(key, entryBytes, alive([held, key, rootNow, publish](Result<std::string> body) {
                --held->running;
                if (held->failed) return;
                // The next download goes out before this answer is read, so the slot is not
                // left idle meanwhile; the answer still counts until it is in the list.
                ++held->decoding;
                if (held->startNext) held->startNext();
                if (!body) {
                    // One entry that cannot be read leaves the others listed.
                    Log::warning("team: skipped the index entry " + loggedKey(key) + ": " +
                                 storageErrorText(body.error()));
                } else {
                    try {
                        auto entry = SharedEntry::fromJson(json::parse(body.value()));
                        // An entry is believed only where its own fields say it belongs.
                        if (TeamLayout::isConsistent(entry, rootNow, key)) {
                            held->entries.push_back(std::move(entry));
                        } else {
                            Log::warning("team: skipped the index entry " + loggedKey(key) +
                                         ": its member, recording or files belong elsewhere");
                        }
                    } catch (const std::exception& error) {
                        Log::warning("team: skipped the index entry " + loggedKey(key) + ": " +
                                     Unicode::printable(json::reasonWithoutQuote(error)));
                    }
                }
                --held->decoding;
                if (held->listed && held->running == 0 && held->decoding == 0 && held->next == held->keys.size())
                    publish(*held);
            }));
        }
    };
    auto fail = [this, completion](Gathering& gathered, const std::string& text) {
        gathered.failed = true;
        gathered.over = true;
        m_services.queue.cancel(gathered.deadline);
        gathered.startNext = nullptr;
        m_lastError = "Could not list the team's recordings: " + text;
        m_refreshing = false;
        changed.emit();
        completion();
    };
    // However slowly the storage drips its answers, the refresh as a whole ends in time; what
    // still runs then is dropped, and the list stays as it was.
    gathering->deadline = m_services.queue.after(refreshDeadline, alive([weak = std::weak_ptr<Gathering>(gathering), fail] {
        const auto held = weak.lock();
        if (!held || held->over) return;
        Log::warning("team: the refresh ran out of time with " + std::to_string(held->entries.size()) + " of " +
                     std::to_string(held->keys.size()) + " index entries read");
        fail(*held, "the team storage did not answer within " +
                        std::to_string(std::chrono::duration_cast<std::chrono::minutes>(refreshDeadline).count()) +
                        " minutes.");
    }));
    store->listInPages(
        TeamLayout::sharedPrefix(rootNow),
        [life = std::weak_ptr<bool>(m_life), gathering](std::vector<std::string> page) {
            if (life.expired() || gathering->over) return false;
            for (auto& key : page)
                if (key.ends_with(".json") && gathering->seen.insert(key).second)
                    gathering->keys.push_back(std::move(key));
            if (gathering->startNext) gathering->startNext();
            return true;
        },
        alive([gathering, publish, fail](Result<void> listed) {
            if (gathering->over) return;
            if (!listed) return fail(*gathering, storageErrorText(listed.error()));
            gathering->listed = true;
            if (gathering->running == 0 && gathering->decoding == 0 && gathering->next == gathering->keys.size())
                publish(*gathering);
        }));
}

void TeamSyncModel::sharedText(const SharedEntry& entry, const std::string& file, Completion<std::string> completion) {
    auto answer = [this, completion](Result<std::string> text) {
        m_services.queue.post(alive([completion, text = std::move(text)] { completion(text); }));
    };
    const auto store = storage();
    if (!store) return answer(Result<std::string>::failure(noTeamStorage()));
    // Only the two texts a share carries: the name is joined to the key as it stands.
    if (file != "summary.md" && file != "transcript.md")
        return answer(Result<std::string>::failure(
            std::make_exception_ptr(std::invalid_argument("No shared text is called " + file + "."))));
    store->get(entry.folder + file, RecordingLibrary::largestText(file),
               alive([answer, file](Result<std::string> body) {
                   if (body && !Unicode::isValidUTF8(body.value()))
                       return answer(Result<std::string>::failure(
                           std::make_exception_ptr(std::runtime_error("The shared " + file + " is not UTF-8 text."))));
                   answer(std::move(body));
               }));
}

void TeamSyncModel::mediaURL(const SharedEntry& entry, Completion<std::string> completion) {
    auto answer = [this, completion](Result<std::string> url) {
        m_services.queue.post(alive([completion, url = std::move(url)] { completion(url); }));
    };
    const auto store = storage();
    if (!store) return answer(Result<std::string>::failure(noTeamStorage()));
    store->presignedURL(entry.folder + entry.videoFile, alive([answer](Result<std::string> url) {
        // The address is handed to a player that sends no credentials of its own: it must
        // keep them on an encrypted connection.
        if (url && !Endpoints::isPermitted(url.value()))
            return answer(Result<std::string>::failure(
                std::make_exception_ptr(std::runtime_error("The media address must use https."))));
        answer(std::move(url));
    }));
}

void TeamSyncModel::setShared(const std::string& id, bool want, std::function<void(bool)> completion) {
    if (!storage()) return completion(false);
    auto record = read(id);
    if (!record) return completion(false);
    if (isForeign(*record)) {
        if (!want) return completion(true);
        if (record->shared) {
            setLastError("This recording is shared with another team. Switch back to it and unshare it there first.");
            return completion(false);
        }
        record->shared = false;
        record->upload = RecordingInfo::Stage::pending;
        record->uploadTarget.reset();
        record->uploadFolder.reset();
        record->sharedEntryKey.reset();
        save(*record);
    }

    auto finish = [this, id, want, completion](RecordingInfo copy) {
        copy.shared = want;
        save(copy);
        // A failure just before the refresh is kept through it, so the caller still sees it.
        auto refreshKeeping = [this, completion](std::optional<std::string> failure) {
            refresh(alive([this, completion, failure] {
                if (failure) setLastError(failure);
                completion(!failure);
            }));
        };
        if (want) {
            m_lastError.reset();
            publishEntry(id, alive([this, refreshKeeping] { refreshKeeping(m_lastError); }));
            return;
        }
        const auto store = storage();
        if (!store) return refreshKeeping(std::nullopt);
        store->remove(published(copy).entry, alive([this, refreshKeeping](Result<void> removed) {
            std::optional<std::string> failure;
            if (!removed) failure = "Could not unshare: " + storageErrorText(removed.error());
            if (failure) setLastError(failure);
            refreshKeeping(failure);
        }));
    };

    if (!want || record->upload == RecordingInfo::Stage::done) return finish(*record);
    upload(id, alive([this, id, record = *record, finish, completion](bool uploaded) {
        if (!uploaded) return completion(false);
        RecordingInfo fresh = read(id).value_or(record);
        if (isForeign(fresh)) {
            setLastError("The team changed during the upload. Share it again.");
            return completion(false);
        }
        finish(std::move(fresh));
    }));
}

void TeamSyncModel::upload(const std::string& id, std::function<void(bool)> completion) {
    const auto store = storage();
    if (!store) return completion(false);
    auto record = read(id);
    if (!record || record->kind == RecordingInfo::Kind::voiceNote) return completion(false);

    // An ending not kept would give the next upload another folder: nothing goes up without it.
    if (const auto why = keepFolderSuffix()) {
        setLastError("Upload failed: could not save the settings: " + *why);
        Log::info("team: upload failed: could not save the settings: " + *why);
        return completion(false);
    }
    const Published keys = published(*record);
    const Stamp stamp{member().first, identity(), keys.folder, keys.entry};
    stamp.apply(*record, RecordingInfo::Stage::running);
    save(*record);
    const std::string folder = keys.folder;
    std::filesystem::path media;
    try {
        media = m_services.library.file(id, record->videoFile);
    } catch (const std::exception&) {
        media = m_services.library.folder(id) / "missing-media";
    }
    m_uploading.insert(id);

    auto end = [this, id, stamp, working = *record, completion](std::exception_ptr error) {
        RecordingInfo fresh = read(id).value_or(working);
        m_uploading.erase(id);
        if (!error) {
            Log::info("team: uploaded " + id);
            stamp.apply(fresh, RecordingInfo::Stage::done);
            save(fresh);
            return completion(true);
        }
        const std::string text = storageErrorText(error);
        setLastError("Upload failed: " + text);
        Log::info("team: upload failed: " + text);
        stamp.apply(fresh, RecordingInfo::Stage::failed);
        save(fresh);
        completion(false);
    };

    store->putFile(media, folder + record->videoFile, std::string(record->mediaContentType()),
                   alive([this, id, store, folder, stamp, working = *record, end](Result<void> stored) {
                       if (!stored) return end(stored.error());
                       RecordingInfo copy = read(id).value_or(working);
                       stamp.apply(copy, RecordingInfo::Stage::running);
                       putRecord(copy, store, folder, alive([end](Result<void> put) { end(put.error()); }));
                   }));
}

double TeamSyncModel::sharedLength(const RecordingInfo& record) const {
    // A record's absurd length (held to the bound when it was read) is not passed on: the
    // media's own stands in for it, and without one teammates are told it is not known.
    const double recorded = plausibleMediaLength(record.duration);
    if (recorded > 0 || !m_services.mediaLength || record.videoFile.empty()) return recorded;
    std::optional<double> measured;
    try {
        measured = m_services.mediaLength(m_services.library.file(record.id, record.videoFile));
    } catch (const std::exception& error) {
        Log::info(std::string("team: the media's length could not be read: ") + error.what());
    }
    return measured ? plausibleMediaLength(*measured) : 0;
}

void TeamSyncModel::putRecord(const RecordingInfo& record, std::shared_ptr<TeamStorage> store,
                              const std::string& folder, Completion<void> completion) {
    RecordingInfo copy = record;
    copy.duration = sharedLength(record);
    copy.title = record.displayTitle();
    copy.originalMeetingTitle.reset();
    copy.meetingIdentity.reset();
    std::string encoded;
    try {
        encoded = copy.encoded();
    } catch (...) {
        return completion(Result<void>::failure(std::current_exception()));
    }
    std::vector<std::pair<std::string, std::string>> texts;
    for (const char* name : {"summary.md", "transcript.md"}) {
        try {
            if (auto text = readText(m_services.library.file(record.id, name))) texts.emplace_back(name, *text);
        } catch (const std::exception&) {
        }
    }
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    *next = [store, folder, texts, completion, next](std::size_t index) {
        if (index >= texts.size()) {
            // Clearing `next` destroys this very function, so the completion is moved out first.
            auto finished = completion;
            *next = nullptr;
            return finished(Result<void>::success());
        }
        store->putData(texts[index].second, folder + texts[index].first, "text/markdown; charset=utf-8",
                       [next, index, completion](Result<void> stored) {
                           if (!stored) {
                               auto failed = completion;
                               *next = nullptr;
                               return failed(stored);
                           }
                           (*next)(index + 1);
                       });
    };
    store->putData(std::move(encoded), folder + "recording.json", "application/json",
                   [next, completion](Result<void> stored) {
                       if (!stored) {
                           *next = nullptr;
                           return completion(stored);
                       }
                       (*next)(0);
                   });
}

void TeamSyncModel::publishEntry(const std::string& id, std::function<void()> completion) {
    const auto store = storage();
    if (!store) return completion();
    const auto record = read(id);
    if (!record || record->upload != RecordingInfo::Stage::done || isForeign(*record)) return completion();
    const Published keys = published(*record);
    SharedEntry entry;
    entry.recordingID = record->id;
    entry.member = member().first;
    entry.memberSlug = keys.slug;
    entry.title = record->displayTitle();
    entry.createdAt = record->createdAt;
    entry.duration = sharedLength(*record);
    entry.folder = keys.folder;
    entry.videoFile = record->videoFile;
    entry.hasSummary = record->summary == RecordingInfo::Stage::done;
    entry.hasTranscript = record->transcript == RecordingInfo::Stage::done;
    entry.sharedAt = m_services.clock.now();
    entry.source = record->source;
    entry.sourceBundleID = record->sourceBundleID;
    if (record->kind == RecordingInfo::Kind::audio) entry.kind = RecordingInfo::Kind::audio;
    store->putData(entry.encoded(), keys.entry, "application/json",
                   alive([this, completion](Result<void> stored) {
                       if (!stored) setLastError("Could not share: " + storageErrorText(stored.error()));
                       completion();
                   }));
}

void TeamSyncModel::pushRecord(const std::string& id, std::function<void()> completion) {
    const auto store = storage();
    if (!store) return completion();
    const auto record = read(id);
    if (!record || record->upload != RecordingInfo::Stage::done || isForeign(*record)) return completion();
    putRecord(*record, store, published(*record).folder, alive([this, id, shared = record->shared, completion](Result<void>) {
                  if (shared) return publishEntry(id, completion);
                  completion();
              }));
}

void TeamSyncModel::recordDidChange(const std::string& id, std::function<void()> completion) {
    // Only an upload of this process can be waited for; a "running" stage left by a quit
    // would otherwise hold the push for ever.
    if (!m_uploading.contains(id)) return pushRecord(id, std::move(completion));
    auto& waiters = m_waiters[id];
    waiters.push_back(std::move(completion));
    if (waiters.size() == 1) waitForUpload(id, firstWait);
}

void TeamSyncModel::waitForUpload(const std::string& id, std::chrono::seconds delay) {
    m_services.queue.after(delay, alive([this, id, delay] {
        const auto record = read(id);
        if (record && record->upload == RecordingInfo::Stage::running && m_uploading.contains(id))
            return waitForUpload(id, std::min(delay * 2, std::chrono::seconds(longestWait)));
        auto waiters = std::move(m_waiters[id]);
        m_waiters.erase(id);
        pushRecord(id, [waiters] {
            for (const auto& waiter : waiters)
                waiter();
        });
    }));
}

void TeamSyncModel::recordingFinished(const std::string& id, std::function<void()> completion) {
    auto record = read(id);
    if (!record || record->kind == RecordingInfo::Kind::voiceNote) return completion();
    if (!storage()) {
        if (record->upload == RecordingInfo::Stage::pending) {
            record->upload = RecordingInfo::Stage::skipped;
            save(*record);
        }
        return completion();
    }
    if (isForeign(*record)) return completion();
    if (!team().uploadAll && !record->shared) return completion();
    upload(id, alive([this, id, shared = record->shared, completion](bool) {
        if (shared) return publishEntry(id, completion);
        completion();
    }));
}

void TeamSyncModel::resumeUploads(std::function<void()> completion) {
    if (!storage()) return completion();
    auto records = m_services.library.all();
    std::reverse(records.begin(), records.end()); // oldest first
    resumeFrom(std::move(records), 0, std::move(completion));
}

void TeamSyncModel::resumeFrom(std::vector<RecordingInfo> records, std::size_t next,
                               std::function<void()> completion) {
    using Stage = RecordingInfo::Stage;
    for (; next < records.size(); ++next) {
        const RecordingInfo& record = records[next];
        if (record.upload == Stage::done) continue;
        if (RecordingProcessor::needsProcessing(record)) continue;
        if (record.kind == RecordingInfo::Kind::voiceNote || isForeign(record)) continue;
        if (!team().uploadAll && !record.shared) continue;
        const std::string id = record.id;
        const bool shared = record.shared;
        upload(id, alive([this, records = std::move(records), next, id, shared, completion](bool uploaded) mutable {
            auto goOn = [this, records = std::move(records), next, completion]() mutable {
                resumeFrom(std::move(records), next + 1, completion);
            };
            if (uploaded && shared) return publishEntry(id, alive(std::move(goOn)));
            goOn();
        }));
        return;
    }
    completion();
}

void TeamSyncModel::stampIdentity(const TeamSettings& settings) {
    if (settings.endpoint.empty() || settings.bucket.empty()) return;
    const std::string target = bucketIdentity(settings);
    for (RecordingInfo record : m_services.library.all()) {
        if (record.uploadTarget) continue;
        if (record.upload != RecordingInfo::Stage::done && !record.shared) continue;
        record.uploadTarget = target;
        save(record);
    }
}

bool TeamSyncModel::teamSettingsChanged(const TeamSettings& old, const TeamSettings& updated) {
    auto blanked = [](TeamSettings settings) {
        settings.uploadAll = false;
        settings.workspaceName.clear();
        settings.role.clear();
        settings.joinLinks = false;
        settings.plans = false;
        // Made once by the first share; the folder of every recording is kept in its record.
        settings.folderSuffix.clear();
        return settings;
    };
    if (blanked(old) == blanked(updated)) return false;
    stampIdentity(old);
    m_keys.reset();
    m_sessionToken.reset();
    m_shared.clear();
    m_lastError.reset();
    changed.emit();
    return true;
}

AccountMenu::TeamService TeamSyncModel::teamService() const {
    const TeamSettings settings = team();
    AccountMenu::TeamService service;
    service.clock = &m_services.clock;
    service.copyText = m_services.copyText;
    const auto token = TeamJoin::sessionToken(settings, m_services.keychain);
    service.sessionToken = [token] { return token; };
    if (!m_services.session) return service;
    HttpSession* session = m_services.session;
    const std::string address = settings.serviceURL();
    service.createInvite = [session, address](const std::string& bearer,
                                              std::function<void(Result<AccountMenu::CreatedInvite>)> done) {
        TeamJoin::invite("member", std::nullopt, std::nullopt, HostedTeamClient(address, bearer, *session),
                         [done = std::move(done)](Result<TeamJoin::Invite> invite) {
                             if (!invite) return done(Result<AccountMenu::CreatedInvite>::failure(invite.error()));
                             const TeamJoin::Invite& made = invite.value();
                             done(Result<AccountMenu::CreatedInvite>::success({made.url, made.role, made.maxUses,
                                                                              made.expiresAt}));
                         });
    };
    service.members = [session, address](const std::string& bearer,
                                         std::function<void(Result<std::vector<std::string>>)> done) {
        TeamJoin::members(address, bearer, *session,
                          [done = std::move(done)](Result<std::vector<TeamJoin::Member>> members) {
                              if (!members) return done(Result<std::vector<std::string>>::failure(members.error()));
                              std::vector<std::string> names;
                              for (const TeamJoin::Member& member : members.value())
                                  names.push_back(member.name);
                              done(Result<std::vector<std::string>>::success(std::move(names)));
                          });
    };
    return service;
}

void TeamSyncModel::inviteLink(std::function<void(std::optional<std::string>)> completion) {
    AccountMenu::copyInviteLink(team(), teamService(),
                                [completion = std::move(completion)](std::string note) { completion(std::move(note)); });
}

void TeamSyncModel::memberNames(std::function<void(std::optional<std::vector<std::string>>)> completion) {
    AccountMenu::memberNames(team(), teamService(), std::move(completion));
}

void TeamSyncModel::memberCount(std::function<void(std::optional<int>)> completion) {
    AccountMenu::loadMembers(team(), teamService(), std::move(completion));
}

std::optional<std::string> TeamSyncModel::plansURL() const {
    const std::string service = team().serviceURL();
    if (service.empty() || !m_services.session) return std::nullopt;
    return HostedTeamClient(service, "", *m_services.session).url("account/plan");
}

} // namespace tovrin
