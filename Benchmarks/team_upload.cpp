// Team storage throughput against one local s3rver: a 1 GiB file upload beside curl's own
// Signature Version 4 upload of the same file, with both sides' requests, connections and
// bytes over the pairs and this process's memory growth, and a
// refresh of 2,000 index entries beside curl doing the same work (listing the pages, then
// fetching the entries signed, eight at a time) and beside curl only fetching them, with both
// sides' requests, connections, bytes and processor time (the server's event loop apart), how
// many of our transfers ran at once over the run, and the refresh's phases alone.
//
//   build/Benchmarks/team_upload            (both)
//   build/Benchmarks/team_upload refresh    (the refresh alone)
//   build/Benchmarks/team_upload upload     (the upload alone)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Team/S3Client.hpp"
#include "OrvelCore/Team/TeamSyncModel.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/FakeTeamStorage.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/S3rverProcess.hpp"
#include "Support/TemporaryFolder.hpp"

using namespace tovrin;
using Seconds = std::chrono::duration<double>;

namespace {

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

template <class Start>
double timed(ManualMainQueue& queue, Start start) {
    bool done = false;
    const auto began = std::chrono::steady_clock::now();
    start([&] { done = true; });
    queue.runUntil([&] { return done; });
    return Seconds(std::chrono::steady_clock::now() - began).count();
}

// A figure of several runs: the median, then the fastest and the slowest.
struct Spread {
    std::vector<double> values;
    double median() const {
        auto sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    std::string text() const {
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        char line[96];
        std::snprintf(line, sizeof line, "%.2f s (%.2f-%.2f)", median(), *low, *high);
        return line;
    }
};

// What one side put on the wire.
struct Work {
    std::uint64_t requests = 0;
    std::uint64_t connections = 0;
    std::uint64_t bytesSent = 0;
    std::uint64_t bytesReceived = 0;
    // Ours only: how long each number of transfers was running (see `HttpSession::Counts`).
    decltype(HttpSession::Counts::inFlight) inFlight{};
    Work& operator+=(const Work& other) {
        requests += other.requests;
        connections += other.connections;
        bytesSent += other.bytesSent;
        bytesReceived += other.bytesReceived;
        for (std::size_t count = 0; count < inFlight.size(); ++count)
            inFlight[count] += other.inFlight[count];
        return *this;
    }
    // The mean number of transfers running, and the share of the time at each number.
    std::string inFlightText() const {
        double total = 0;
        double weighted = 0;
        for (std::size_t count = 0; count < inFlight.size(); ++count) {
            total += Seconds(inFlight[count]).count();
            weighted += static_cast<double>(count) * Seconds(inFlight[count]).count();
        }
        if (total <= 0) return "";
        char line[256];
        int length = std::snprintf(line, sizeof line, "mean %.2f running; the time at", weighted / total);
        for (std::size_t count = 0; count < inFlight.size(); ++count) {
            const double share = 100 * Seconds(inFlight[count]).count() / total;
            if (share < 0.5) continue;
            length += std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length), " %zu%s: %.0f%%",
                                    count, count + 1 == inFlight.size() ? "+" : "", share);
        }
        return line;
    }
    std::string text() const {
        char line[160];
        std::snprintf(line, sizeof line, "%llu requests, %llu connections, %.0f KiB sent, %.0f KiB received",
                      static_cast<unsigned long long>(requests), static_cast<unsigned long long>(connections),
                      bytesSent / 1024.0, bytesReceived / 1024.0);
        return line;
    }
};

Work since(const HttpSession& session, const HttpSession::Counts& before) {
    const auto now = session.counts();
    Work work{now.transfers - before.transfers, now.connections - before.connections, now.bytesSent - before.bytesSent,
              now.bytesReceived - before.bytesReceived};
    for (std::size_t count = 0; count < work.inFlight.size(); ++count)
        work.inFlight[count] = now.inFlight[count] - before.inFlight[count];
    return work;
}

// Per transfer: the status, connections opened, request bytes (its headers, then its body) and
// reply bytes (headers, then body).
constexpr const char* curlWriteOut =
    "%{http_code} %{num_connects} %{size_request} %{size_upload} %{size_header} %{size_download}\n";

struct CurlRun {
    double seconds = 0;
    Work work;
    std::string output;
};

// Runs curl with `-w curlWriteOut` in the arguments (or in its config) and sums what it wrote.
CurlRun curlRun(const std::vector<std::string>& arguments) {
    const auto began = std::chrono::steady_clock::now();
    const auto result = ChildProcess::run("/usr/bin/curl", arguments, {}, std::chrono::minutes(10));
    CurlRun run;
    run.seconds = Seconds(std::chrono::steady_clock::now() - began).count();
    if (result.exitCode != 0) {
        std::cerr << "curl failed (exit " << result.exitCode << "): " << result.error << "\n";
        std::exit(1);
    }
    run.output = result.output;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::uint64_t status = 0, connects = 0, request = 0, upload = 0, header = 0, body = 0;
        if (!(fields >> status >> connects >> request >> upload >> header >> body)) continue;
        // A refused request is quick work: a run with one compares nothing.
        if (status != 200) {
            std::cerr << "curl got HTTP " << status << ":\n" << result.output.substr(0, 600) << "\n";
            std::exit(1);
        }
        run.work += Work{1, connects, request + upload, header + body};
    }
    return run;
}

// Processor time of a process so far, all its threads, or only its first thread (where Node
// runs its event loop) when `thread` names it.
double processSeconds(pid_t pid, std::optional<pid_t> thread = std::nullopt) {
    std::ifstream stat("/proc/" + std::to_string(pid) +
                       (thread ? "/task/" + std::to_string(*thread) + "/stat" : std::string("/stat")));
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which is in parentheses and may hold spaces.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int index = 3; index < 14; ++index)
        fields >> field;
    long long user = 0, system = 0;
    fields >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Processor time of this process (RUSAGE_SELF) or of its children that ended (RUSAGE_CHILDREN).
double usageSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The time of work done in this process alone.
template <class Body>
double elapsedSeconds(Body body) {
    const auto began = std::chrono::steady_clock::now();
    body();
    return Seconds(std::chrono::steady_clock::now() - began).count();
}

void refreshBeside(ManualMainQueue& queue, HttpSession& session, S3Client& client, const TeamSettings& team,
                   const TeamKeychain::Keys& keys, const std::string& endpoint, pid_t server,
                   const TemporaryFolder& folder) {
    constexpr int entries = 2000;
    const std::string prefix = TeamLayout::sharedPrefix("orvel/");
    // 2,000 index entries of one member, read back by a refresh.
    int stored = 0;
    int failed = 0;
    std::vector<std::string> bodies;
    std::map<std::string, std::string> objects;
    std::ostringstream plain, signedConfig;
    signedConfig << "aws-sigv4 = \"aws:amz:" << team.effectiveRegion() << ":s3\"\n"
                 << "user = \"" << keys.accessKey << ":" << keys.secretKey << "\"\n"
                 << "header = \"x-amz-content-sha256: " << S3Signer::emptyPayloadHash << "\"\n";
    for (int index = 0; index < entries; ++index) {
        SharedEntry entry;
        entry.recordingID = "r" + std::to_string(index);
        entry.member = "Bench";
        entry.memberSlug = "bench";
        entry.title = entry.recordingID;
        entry.folder = TeamLayout::folderKey("orvel/", "bench", entry.recordingID);
        entry.videoFile = "video.mp4";
        const std::string key = TeamLayout::entryKey("orvel/", "bench", entry.recordingID);
        bodies.push_back(entry.encoded());
        objects[key] = bodies.back();
        client.putData(bodies.back(), key, "application/json", [&](Result<void> result) {
            ++stored;
            if (!result) {
                if (failed++ == 0) std::cerr << "put failed: " << storageErrorText(result.error()) << "\n";
            }
        });
        const std::string line = "url = \"" + endpoint + "/team/" + key + "\"\noutput = \"/dev/null\"\n";
        plain << line;
        signedConfig << line;
    }
    queue.runUntil([&] { return stored == entries; });
    if (failed > 0) std::printf("%d of %d entries could not be stored\n", failed, entries);
    std::ofstream(folder / "plain.txt") << plain.str();
    std::ofstream(folder / "signed.txt") << signedConfig.str();

    SettingsStore store(folder / "settings.json");
    Settings settings = store.current();
    settings.team = team;
    store.save(settings);
    MemoryKeychain keychain;
    TeamKeychain(keychain).saveKeys(keys);
    TeamSyncModel model(TeamSyncModel::Services{queue, queue, store, RecordingLibrary{folder / "Recordings"}, keychain,
                                                TeamSyncModel::s3Buckets(session, queue), nullptr, nullptr});

    // curl's listing: the pages one after another, each asked for with the token of the one
    // before, signed as ours are.
    const std::string listURL = endpoint + "/team?list-type=2&encoding-type=url&prefix=" + S3Signer::encoded(prefix);
    std::vector<std::string> pageBodies;
    auto curlListing = [&] {
        pageBodies.clear();
        CurlRun total;
        std::optional<std::string> token;
        do {
            const std::string url =
                token ? listURL + "&continuation-token=" + S3Signer::encoded(*token) : listURL;
            auto page = curlRun({"-s", "-w", std::string("\n") + curlWriteOut, "--aws-sigv4",
                                 "aws:amz:" + team.effectiveRegion() + ":s3", "--user",
                                 keys.accessKey + ":" + keys.secretKey, "-H",
                                 "x-amz-content-sha256: " + std::string(S3Signer::emptyPayloadHash), url});
            // The figures come after the body on standard output.
            const auto figures = page.output.rfind('>');
            pageBodies.push_back(page.output.substr(0, figures + 1));
            token = ListPage::parse(pageBodies.back()).nextToken;
            total.seconds += page.seconds;
            total.work += page.work;
        } while (token);
        return total;
    };
    const std::vector<std::string> parallel = {"-s", "--parallel", "--parallel-max", "8", "-w", curlWriteOut, "-K"};
    auto withConfig = [&](const char* name) {
        auto arguments = parallel;
        arguments.push_back((folder / name).string());
        return arguments;
    };

    constexpr int rounds = 5;
    Spread ours, curlSame, curlSigned, curlPlain, listing, downloads;
    Work oursWork, curlSameWork, curlPlainWork, listingWork, downloadsWork;
    // Processor time of the server and of the client during each side's run.
    Spread oursServer, oursClient, curlServer, curlClient, overlapped;
    // The server's event loop alone: near the run's time, the server is what limits it.
    Spread oursLoop, curlLoop;
    Work overlappedWork;
    std::size_t published = 0;

    // Where the refresh's time goes: its network phases one at a time against the same server,
    // in every round beside the whole, so that all figures meet the same load.
    std::vector<std::string> listedKeys;
    // The downloads go as the refresh's do: eight at a time in a queue of their own, with as
    // many again asked for ahead.
    const auto lane = client.withTransferLimit(TeamSyncModel::refreshDownloads);
    const std::size_t asked = 2 * TeamSyncModel::refreshDownloads;
    auto phases = [&] {
        auto before = session.counts();
        listing.values.push_back(timed(queue, [&](auto done) {
            client.list(prefix, [&, done](Result<std::vector<std::string>> result) {
                if (result) listedKeys = result.value();
                done();
            });
        }));
        listingWork = since(session, before);
        before = session.counts();
        downloads.values.push_back(timed(queue, [&](auto done) {
            auto next = std::make_shared<std::size_t>(0);
            auto finished = std::make_shared<std::size_t>(0);
            auto start = std::make_shared<std::function<void()>>();
            *start = [&, next, finished, start, done] {
                if (*next >= listedKeys.size()) return;
                lane->get(listedKeys[(*next)++], TeamSyncModel::entryBytes,
                          [&, finished, start, done](Result<std::string>) {
                              if (++*finished == listedKeys.size()) return done();
                              (*start)();
                          });
            };
            for (std::size_t slot = 0; slot < asked; ++slot)
                (*start)();
        }));
        downloadsWork = since(session, before);
        // The same requests in the refresh's order, the downloads starting as the pages come,
        // without the model: what the refresh takes beyond this is the model's own.
        before = session.counts();
        overlapped.values.push_back(timed(queue, [&](auto done) {
            struct Run {
                std::vector<std::string> keys;
                std::size_t next = 0;
                std::size_t running = 0;
                std::size_t finished = 0;
                bool listed = false;
            };
            auto run = std::make_shared<Run>();
            auto start = std::make_shared<std::function<void()>>();
            *start = [&, run, start, done] {
                while (run->running < asked && run->next < run->keys.size()) {
                    ++run->running;
                    lane->get(run->keys[run->next++], TeamSyncModel::entryBytes,
                              [run, start, done](Result<std::string>) {
                                  --run->running;
                                  ++run->finished;
                                  if (run->listed && run->finished == run->keys.size()) return done();
                                  (*start)();
                              });
                }
            };
            client.listInPages(
                prefix,
                [run, start](std::vector<std::string> page) {
                    run->keys.insert(run->keys.end(), page.begin(), page.end());
                    (*start)();
                    return true;
                },
                [run, done](Result<void>) {
                    run->listed = true;
                    if (run->finished == run->keys.size()) done();
                });
        }));
        overlappedWork = since(session, before);
    };

    // The sides take turns, in alternating order, so that neither always meets a warmer
    // server or page cache; each figure is the median of its runs.
    for (int round = 0; round < rounds; ++round) {
        auto curlSide = [&] {
            const double serverBefore = processSeconds(server);
            const double loopBefore = processSeconds(server, server);
            const double clientBefore = usageSeconds(RUSAGE_CHILDREN);
            const auto listed = curlListing();
            const auto fetched = curlRun(withConfig("signed.txt"));
            curlServer.values.push_back(processSeconds(server) - serverBefore);
            curlLoop.values.push_back(processSeconds(server, server) - loopBefore);
            curlClient.values.push_back(usageSeconds(RUSAGE_CHILDREN) - clientBefore);
            curlSame.values.push_back(listed.seconds + fetched.seconds);
            curlSigned.values.push_back(fetched.seconds);
            curlSameWork = listed.work;
            curlSameWork += fetched.work;
            const auto plainRun = curlRun(withConfig("plain.txt"));
            curlPlain.values.push_back(plainRun.seconds);
            curlPlainWork = plainRun.work;
        };
        auto oursSide = [&] {
            const auto before = session.counts();
            const double serverBefore = processSeconds(server);
            const double loopBefore = processSeconds(server, server);
            const double clientBefore = usageSeconds(RUSAGE_SELF);
            ours.values.push_back(timed(queue, [&](auto done) { model.refresh(done); }));
            oursServer.values.push_back(processSeconds(server) - serverBefore);
            oursLoop.values.push_back(processSeconds(server, server) - loopBefore);
            oursClient.values.push_back(usageSeconds(RUSAGE_SELF) - clientBefore);
            oursWork = since(session, before);
            published = model.shared().size();
        };
        if (round % 2 == 0) {
            oursSide();
            curlSide();
        } else {
            curlSide();
            oursSide();
        }
        phases();
    }

    const S3Signer signer{keys.accessKey, keys.secretKey, team.effectiveRegion(), "s3"};
    const double signing = elapsedSeconds([&] {
        for (const auto& key : listedKeys)
            signer.sign("GET", client.url(key), {}, S3Signer::emptyPayloadHash, queue.now());
    });
    std::size_t parsedKeys = 0;
    const double xml = elapsedSeconds([&] {
        for (const auto& body : pageBodies)
            parsedKeys += ListPage::parse(body).keys.size();
    });
    const double decoding = elapsedSeconds([&] {
        for (const auto& body : bodies)
            SharedEntry::fromJson(json::parse(body));
    });
    // The model's own work, with a storage that answers at once from memory: its bookkeeping,
    // the decoding and checking of each entry, the sort and the publishing.
    auto memory = std::make_shared<FakeTeamStorage>(queue);
    memory->objects = objects;
    TeamSyncModel inMemory(TeamSyncModel::Services{
        queue, queue, store, RecordingLibrary{folder / "Recordings"}, keychain,
        [memory](const TeamSettings&, const TeamKeychain::Keys&) -> std::shared_ptr<TeamStorage> { return memory; },
        nullptr, nullptr});
    Spread modelWork;
    for (int round = 0; round < rounds; ++round)
        modelWork.values.push_back(timed(queue, [&](auto done) { inMemory.refresh(done); }));

    auto row = [](const std::string& label, const std::string& figures, const std::string& more = "") {
        std::printf("  %-58s %-22s %s\n", label.c_str(), figures.c_str(), more.c_str());
    };
    auto ratio = [](const char* name, double value) {
        char text[48];
        std::snprintf(text, sizeof text, "%s %.2f", name, value);
        return std::string(text);
    };
    auto seconds = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f s", value);
        return std::string(text);
    };
    const std::string eight = std::to_string(TeamSyncModel::refreshDownloads);
    std::printf("refresh of %zu entries: median of %d runs (fastest-slowest), the sides taking turns\n", published,
                rounds);
    row("tovrin: the refresh (list, signed GETs " + eight + " at a time)", ours.text(),
        ratio("ours/curl's same work", ours.median() / curlSame.median()));
    row("curl: list, then signed GETs --parallel-max 8", curlSame.text());
    row("curl: signed GETs --parallel-max 8, no listing", curlSigned.text(),
        ratio("ours/this", ours.median() / curlSigned.median()));
    row("curl: unsigned GETs --parallel-max 8, no listing", curlPlain.text(),
        ratio("ours/this", ours.median() / curlPlain.median()));
    std::printf("work of a run:\n");
    row("tovrin: the refresh", oursWork.text());
    row("curl: list, then signed GETs", curlSameWork.text());
    row("curl: unsigned GETs", curlPlainWork.text());
    std::printf("transfers running in our session over the last run (at most %d on the wire):\n",
                HttpSession::maxHostConnections);
    row("tovrin: the refresh", oursWork.inFlightText());
    row(std::to_string(listedKeys.size()) + " signed GETs " + eight + " at a time, no listing",
        downloadsWork.inFlightText());
    row("the same requests overlapped as in the refresh, no model", overlappedWork.inFlightText());
    std::printf("processor time of a run, the server's (then its event loop's) and the client's:\n");
    row("tovrin: the refresh", oursServer.text() + " (" + oursLoop.text() + ")", oursClient.text());
    row("curl: list, then signed GETs", curlServer.text() + " (" + curlLoop.text() + ")", curlClient.text());
    std::printf("where the refresh's time goes, each phase alone:\n");
    row("listing, " + std::to_string(pageBodies.size()) + " pages one after another", listing.text(),
        listingWork.text());
    row(std::to_string(listedKeys.size()) + " signed GETs " + eight + " at a time (the round trips)",
        downloads.text(), downloadsWork.text());
    row("the same requests overlapped as in the refresh, no model", overlapped.text());
    row("signing " + std::to_string(listedKeys.size()) + " requests", seconds(signing));
    row("XML parse of the " + std::to_string(pageBodies.size()) + " listing pages (" + std::to_string(parsedKeys) +
            " keys)",
        seconds(xml));
    row("JSON decode of " + std::to_string(bodies.size()) + " entries", seconds(decoding));
    row("the model's refresh over a storage in memory", modelWork.text());
}

} // namespace

int main(int argc, char** argv) {
    const bool uploads = argc < 2 || std::string(argv[1]) != "refresh";
    const bool refreshes = argc < 2 || std::string(argv[1]) != "upload";
    if (!S3rverProcess::available(TOVRIN_SOURCE_DIR)) {
        std::cerr << "s3rver is not installed (scripts/install-deps installs it)\n";
        return 1;
    }
    TemporaryFolder folder;
    S3rverProcess server(TOVRIN_SOURCE_DIR, folder / "s3rver");
    if (!server.running()) {
        std::cerr << server.log();
        return 1;
    }
    ManualMainQueue queue;
    queue.realTimeLimit = std::chrono::minutes(10);
    queue.setNow(std::chrono::system_clock::now());
    HttpSession session(queue);
    TeamSettings team;
    team.endpoint = server.endpoint();
    team.bucket = "team";
    team.memberName = "Bench";
    const TeamKeychain::Keys keys{S3rverProcess::accessKey, S3rverProcess::secretKey};
    auto client = *S3Client::make(team, keys, session, queue);

    if (uploads) {
    constexpr long long size = 1LL << 30;
    const auto file = folder / "large.mp4";
    {
        std::ofstream out(file, std::ios::binary);
        std::string block(1 << 20, '\0');
        for (std::size_t index = 0; index < block.size(); ++index)
            block[index] = static_cast<char>(index * 131 % 251);
        for (long long written = 0; written < size; written += static_cast<long long>(block.size()))
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }

    // Pairs in alternating order, so that neither side always meets a warmer server or cache;
    // each figure is the median of its side.
    constexpr int pairs = 3;
    Spread ours, theirs;
    Work oursWork, theirWork;
    long growth = 0;
    auto upload = [&] {
        const long before = residentKilobytes();
        const auto counted = session.counts();
        ours.values.push_back(timed(queue, [&](auto done) {
            client.putFile(file, "bench/ours.mp4", "video/mp4", [done](Result<void> result) {
                if (!result) {
                    std::cerr << "upload failed: " << storageErrorText(result.error()) << "\n";
                    std::exit(1);
                }
                done();
            });
        }));
        oursWork += since(session, counted);
        growth = std::max(growth, peakKilobytes() - before);
    };
    auto curl = [&] {
        const auto run = curlRun({"-s", "-o", "/dev/null", "-w", curlWriteOut, "--aws-sigv4", "aws:amz:us-east-1:s3",
                                  "--user", "S3RVER:S3RVER", "-H", "x-amz-content-sha256: UNSIGNED-PAYLOAD", "-T",
                                  file.string(), server.endpoint() + "/team/bench/curl.mp4"});
        theirs.values.push_back(run.seconds);
        theirWork += run.work;
    };
    for (int pair = 0; pair < pairs; ++pair) {
        if (pair % 2 == 0) {
            upload();
            curl();
        } else {
            curl();
            upload();
        }
    }
    const double oursMedian = ours.median();
    const double theirsMedian = theirs.median();
    const double gib = static_cast<double>(size) / (1 << 30);
    std::printf("upload 1 GiB (median of %d pairs, alternating, fastest-slowest): tovrin %s, %.0f MiB/s; curl %s, "
                "%.0f MiB/s; ours/theirs %.2f\n",
                pairs, ours.text().c_str(), gib * 1024 / oursMedian, theirs.text().c_str(), gib * 1024 / theirsMedian,
                oursMedian / theirsMedian);
    std::printf("work of the %d uploads of each side: tovrin %s; curl %s\n", pairs, oursWork.text().c_str(),
                theirWork.text().c_str());
    std::printf("memory growth during an upload: %.1f MB (peak resident minus resident before, largest of the "
                "pairs)\n",
                growth / 1024.0);
    std::filesystem::remove(file);
    }

    if (!refreshes) return 0;
    refreshBeside(queue, session, client, team, keys, server.endpoint(), server.pid(), folder);
    return 0;
}
