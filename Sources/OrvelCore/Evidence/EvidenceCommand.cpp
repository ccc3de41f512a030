#include "OrvelCore/Evidence/EvidenceCommand.hpp"

#include <atomic>
#include <thread>

#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/SilentExit.hpp"

namespace tovrin {

namespace {

[[noreturn]] void fail(const std::string& line) {
    Log::error(line);
    throw SilentExit(1);
}

std::filesystem::path expandedTilde(const std::string& path, const Paths::Environment& environment) {
    if (path == "~" || path.starts_with("~/")) {
        const auto home = environment("HOME");
        if (home && !home->empty()) return std::filesystem::path(*home) / path.substr(path.size() > 1 ? 2 : 1);
    }
    return path;
}

} // namespace

std::string EvidenceCommand::describe(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const EvidenceExporter::ExportError& exportError) {
        return exportError.what();
    } catch (const UserFacingError& userFacing) {
        if (const std::string message = userFacing.userMessage(); !message.empty()) return message;
        return exceptionDescription(error);
    } catch (...) {
        return exceptionDescription(error);
    }
    return "unknown error";
}

void EvidenceCommand::run(const Options& options, const RecordingLibrary& library, const EvidenceTools& tools,
                          std::ostream& output, const Paths::Environment& environment) {
    std::optional<RecordingInfo> info;
    try {
        info = library.load(options.id);
    } catch (const std::exception&) {
        info.reset();
    }
    if (!info) fail("no recording " + options.id + " in " + library.root.string());
    const EvidenceExporter exporter(library, *info, tools);
    const bool gifs = options.gif && info->kind != RecordingInfo::Kind::audio;

    std::vector<EvidenceItem> items = exporter.items();
    if (items.empty()) {
        if (info->summary == RecordingInfo::Stage::done)
            fail("the summary of " + options.id + " has no items with a time");
        fail(options.id + " has no summary yet");
    }
    if (options.item) {
        const auto count = items.size();
        std::erase_if(items, [&](const EvidenceItem& item) { return item.number != *options.item; });
        if (items.empty())
            fail("no item " + std::to_string(*options.item) + "; " + options.id + " has " + std::to_string(count));
    }

    std::optional<std::filesystem::path> destination;
    if (options.output)
        destination = expandedTilde(*options.output, environment);
    else if (options.zip)
        destination = exporter.evidenceFolder();
    // A destination that cannot be a folder fails before anything is drawn. A folder the user
    // names is used as it stands (a shared group folder, /tmp); only a missing one is created,
    // owner-only like every folder the program makes.
    if (destination) {
        try {
            if (options.output && Paths::fileType(*destination)) {
                if (!std::filesystem::is_directory(*destination))
                    throw PathError(PathError::Case::notADirectory, *destination);
            } else {
                Paths::prepareDirectory(*destination);
            }
        } catch (...) {
            fail("evidence failed: " + describe(std::current_exception()));
        }
    }

    std::vector<std::filesystem::path> results;
    std::exception_ptr failure;
    std::atomic<bool> finished{false};
    std::thread work([&] {
        try {
            if (options.zip) {
                results.push_back(exporter.exportAll(items, gifs));
            } else {
                for (const auto& item : items) {
                    results.push_back(exporter.write(exporter.card(item.text, item.time), item.fileName("png")));
                    if (gifs) results.push_back(exporter.gif(item));
                }
            }
            if (destination) {
                for (auto& result : results) {
                    const std::filesystem::path copy = *destination / result.filename();
                    copyFileReplacing(result, copy);
                    if (options.zip) {
                        std::error_code ignored;
                        std::filesystem::remove_all(result.parent_path(), ignored);
                    }
                    result = copy;
                }
            }
        } catch (...) {
            failure = std::current_exception();
            // A zip that was made but not copied goes with its private folder.
            if (options.zip && !results.empty() &&
                results.front().parent_path().filename().string().starts_with(EvidenceExporter::scratchPrefix)) {
                std::error_code ignored;
                std::filesystem::remove_all(results.front().parent_path(), ignored);
            }
        }
        finished = true;
        tools.mainQueue.post([] {});
    });
    tools.mainQueue.runUntil([&] { return finished.load(); });
    work.join();
    if (failure) fail("evidence failed: " + describe(failure));
    for (const auto& result : results)
        output << result.string() << "\n";
    output.flush();
}

} // namespace tovrin
