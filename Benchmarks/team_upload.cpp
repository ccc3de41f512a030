// Team storage throughput against one local s3rver: a 1 GiB file upload beside curl's own
// Signature Version 4 upload of the same file, with this process's memory growth, and a
// refresh of 2,000 index entries beside curl fetching them eight at a time.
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
#include <sstream>
#include <vector>

#include "OrvelCore/Team/S3Client.hpp"
#include "OrvelCore/Team/TeamSyncModel.hpp"
#include "Support/ChildProcess.hpp"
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

double timedCommand(const std::vector<std::string>& arguments) {
    const auto began = std::chrono::steady_clock::now();
    const auto result = ChildProcess::run("/usr/bin/curl", arguments, {}, std::chrono::minutes(10));
    // A failed run has no time worth comparing: the benchmark ends rather than print one.
    if (result.exitCode != 0) {
        std::cerr << "curl failed (exit " << result.exitCode << "): " << result.error << "\n";
        std::exit(1);
    }
    return Seconds(std::chrono::steady_clock::now() - began).count();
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
    std::vector<double> ours, theirs;
    long growth = 0;
    auto upload = [&] {
        const long before = residentKilobytes();
        ours.push_back(timed(queue, [&](auto done) {
            client.putFile(file, "bench/ours.mp4", "video/mp4", [done](Result<void> result) {
                if (!result) {
                    std::cerr << "upload failed: " << storageErrorText(result.error()) << "\n";
                    std::exit(1);
                }
                done();
            });
        }));
        growth = std::max(growth, peakKilobytes() - before);
    };
    auto curl = [&] {
        theirs.push_back(timedCommand({"-s", "-o", "/dev/null", "--aws-sigv4", "aws:amz:us-east-1:s3", "--user",
                                       "S3RVER:S3RVER", "-H", "x-amz-content-sha256: UNSIGNED-PAYLOAD", "-T",
                                       file.string(), server.endpoint() + "/team/bench/curl.mp4"}));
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
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const double oursMedian = median(ours);
    const double theirsMedian = median(theirs);
    const double gib = static_cast<double>(size) / (1 << 30);
    std::printf("upload 1 GiB (median of %d pairs, alternating): tovrin %.2f s (%.0f MiB/s), curl %.2f s (%.0f "
                "MiB/s), ours/theirs %.2f\n",
                pairs, oursMedian, gib * 1024 / oursMedian, theirsMedian, gib * 1024 / theirsMedian,
                oursMedian / theirsMedian);
    std::printf("memory growth during an upload: %.1f MB (peak resident minus resident before, largest of the "
                "pairs)\n",
                growth / 1024.0);
    std::filesystem::remove(file);
    }

    if (!refreshes) return 0;
    // 2,000 index entries of one member, read back by a refresh.
    int stored = 0;
    int failed = 0;
    std::ostringstream config;
    for (int index = 0; index < 2000; ++index) {
        SharedEntry entry;
        entry.recordingID = "r" + std::to_string(index);
        entry.member = "Bench";
        entry.memberSlug = "bench";
        entry.title = entry.recordingID;
        entry.folder = TeamLayout::folderKey("orvel/", "bench", entry.recordingID);
        entry.videoFile = "video.mp4";
        const std::string key = TeamLayout::entryKey("orvel/", "bench", entry.recordingID);
        client.putData(entry.encoded(), key, "application/json", [&](Result<void> result) {
            ++stored;
            if (!result) {
                if (failed++ == 0) std::cerr << "put failed: " << storageErrorText(result.error()) << "\n";
            }
        });
        config << "url = \"" << server.endpoint() << "/team/" << key << "\"\noutput = \"/dev/null\"\n";
    }
    queue.runUntil([&] { return stored == 2000; });
    if (failed > 0) std::printf("%d of 2000 entries could not be stored\n", failed);
    std::ofstream(folder / "urls.txt") << config.str();

    SettingsStore store(folder / "settings.json");
    Settings settings = store.current();
    settings.team = team;
    store.save(settings);
    MemoryKeychain keychain;
    TeamKeychain(keychain).saveKeys(keys);
    TeamSyncModel model(TeamSyncModel::Services{queue, queue, store, RecordingLibrary{folder / "Recordings"}, keychain,
                                                TeamSyncModel::s3Buckets(session, queue), nullptr, nullptr});
    // Each side twice, alternating, and the better run of each: the first reads of the bucket's
    // files are slower for whoever comes first.
    double refresh = 1e9;
    double parallel = 1e9;
    for (int round = 0; round < 2; ++round) {
        parallel = std::min(parallel, timedCommand({"-s", "--parallel", "--parallel-max", "8", "-K",
                                                    (folder / "urls.txt").string()}));
        refresh = std::min(refresh, timed(queue, [&](auto done) { model.refresh(done); }));
    }
    // Where a refresh's time goes: the listing alone, then the downloads alone.
    std::vector<std::string> listedKeys;
    const double listing = timed(queue, [&](auto done) {
        client.list("orvel/shared/", [&, done](Result<std::vector<std::string>> result) {
            if (result) listedKeys = result.value();
            done();
        });
    });
    const double downloads = timed(queue, [&](auto done) {
        auto next = std::make_shared<std::size_t>(0);
        auto finished = std::make_shared<std::size_t>(0);
        auto start = std::make_shared<std::function<void()>>();
        *start = [&, next, finished, start, done] {
            if (*next >= listedKeys.size()) return;
            client.get(listedKeys[(*next)++], TeamSyncModel::entryBytes,
                       [&, finished, start, done](Result<std::string>) {
                           if (++*finished == listedKeys.size()) return done();
                           (*start)();
                       });
        };
        for (int slot = 0; slot < 8; ++slot)
            (*start)();
    });
    std::printf("refresh of %zu entries: tovrin %.2f s, curl --parallel-max 8 %.2f s, ours/theirs %.2f\n",
                model.shared().size(), refresh, parallel, refresh / parallel);
    std::printf("  of which: listing %.2f s, %zu signed downloads eight at a time %.2f s\n", listing,
                listedKeys.size(), downloads);
    return 0;
}
