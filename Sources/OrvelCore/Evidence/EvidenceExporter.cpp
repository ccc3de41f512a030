#include "OrvelCore/Evidence/EvidenceExporter.hpp"

#include <sys/stat.h>
#include <zip.h>

#include <future>
#include <memory>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/RandomUUID.hpp"
#include "OrvelCore/Foundation/ScratchFolder.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Platform/Pasteboard.hpp"

namespace tovrin {

namespace {

using RenderCase = EvidenceRenderer::RenderError::Case;

} // namespace

EvidenceExporter::ExportError::ExportError(Case errorCase)
    : std::runtime_error(errorCase == Case::nothingToExport ? "nothingToExport"
                         : errorCase == Case::zipFailed     ? "zipFailed"
                                                            : "noGIFForAudio")
    , m_case(errorCase) {}

std::string EvidenceExporter::ExportError::userMessage() const {
    switch (m_case) {
    case Case::nothingToExport: return "No items with a time to export";
    case Case::zipFailed: return "Couldn’t make the zip";
    case Case::noGIFForAudio: return "An audio recording has cards, not GIFs";
    }
    return {};
}

EvidenceExporter::EvidenceExporter(RecordingLibrary libraryIn, RecordingInfo infoIn, const EvidenceTools& tools)
    : library(std::move(libraryIn))
    , info(std::move(infoIn))
    , m_tools(tools) {}

std::filesystem::path EvidenceExporter::evidenceFolder() const {
    return library.folder(info.id) / folderNameInRecording;
}

std::vector<EvidenceItem> EvidenceExporter::items() const {
    if (info.summary != RecordingInfo::Stage::done) return {};
    try {
        const auto text = readFile(library.file(info.id, "summary.md"),
                                   {.followLinks = true, .largest = RecordingLibrary::largestNotes});
        if (!text) return {};
        return EvidenceItem::items(Unicode::decodedOrEmpty(*text));
    } catch (const std::exception&) {
        return {};
    }
}

EvidenceRenderer::Caption EvidenceExporter::caption(std::string_view text, double time) const {
    return {std::string(text), time, info.displayTitle(), info.createdAt};
}

std::optional<CursorTrack> EvidenceExporter::cursor() const {
    try {
        return CursorTrack::read(library.folder(info.id));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::filesystem::path EvidenceExporter::mediaFile() const {
    try {
        return library.file(info.id, info.videoFile);
    } catch (const PathError&) {
        // A record naming no single file in its folder has no picture to show.
        throw EvidenceRenderer::RenderError(RenderCase::noFrame);
    }
}

std::string EvidenceExporter::card(std::string_view text, double time, std::stop_token stop) const {
    const std::filesystem::path media = mediaFile();
    if (info.kind == RecordingInfo::Kind::audio) {
        if (m_tools.mainQueue.isMainThread())
            throw std::logic_error("an audio card waits for the main queue and cannot be made on it");
        auto answer = std::make_shared<std::promise<std::optional<AudioPeaks>>>();
        auto future = answer->get_future();
        m_tools.mainQueue.post([peaks = m_tools.peaks, media, answer] {
            if (!peaks) return answer->set_value(std::nullopt);
            peaks(media, [answer](std::optional<AudioPeaks> found) { answer->set_value(std::move(found)); });
        });
        while (future.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
            if (stop.stop_requested()) throw std::runtime_error("the card was no longer wanted");
        }
        const std::optional<AudioPeaks> peaks = future.get();
        if (!peaks) throw EvidenceRenderer::RenderError(RenderCase::noAudio);
        return m_tools.renderer.audioCard(*peaks, caption(text, time));
    }
    return m_tools.renderer.card(media, caption(text, time), cursor());
}

std::filesystem::path EvidenceExporter::gif(const EvidenceItem& item) const {
    if (info.kind == RecordingInfo::Kind::audio) throw ExportError(ExportError::Case::noGIFForAudio);
    const std::string data = m_tools.renderer.gif(mediaFile(), caption(item.text, item.time), cursor());
    return write(data, item.fileName("gif"));
}

std::filesystem::path EvidenceExporter::write(std::string_view data, std::string_view name) const {
    const std::filesystem::path folder = Paths::prepareDirectory(evidenceFolder());
    writeFileInFolder(folder, name, data);
    return folder / name;
}

std::filesystem::path EvidenceExporter::exportAll(const std::optional<std::vector<EvidenceItem>>& given,
                                                  bool gifs) const {
    const std::vector<EvidenceItem> chosen = given ? *given : items();
    const bool makeGIFs = gifs && info.kind != RecordingInfo::Kind::audio;
    if (chosen.empty()) throw ExportError(ExportError::Case::nothingToExport);
    ScratchFolder scratch(m_tools.scratchParent, scratchPrefix);
    const std::string name = folderName(info.displayTitle());
    const std::filesystem::path staging = scratch.path() / name;
    if (::mkdir(staging.c_str(), 0700) != 0)
        throw std::filesystem::filesystem_error("cannot make the staging folder", staging,
                                                std::error_code(errno, std::generic_category()));
    for (const auto& item : chosen) {
        const std::filesystem::path card = write(this->card(item.text, item.time), item.fileName("png"));
        copyFileReplacing(card, staging / card.filename());
        if (makeGIFs) {
            const std::filesystem::path made = gif(item);
            copyFileReplacing(made, staging / made.filename());
        }
    }
    const std::filesystem::path zip = scratch.path() / (name + ".zip");
    zipFolder(staging, zip);
    scratch.keep();
    return zip;
}

std::string EvidenceExporter::folderName(std::string_view title) {
    std::u32string spaced;
    for (const char32_t character : Unicode::codePoints(title)) {
        const bool breaks = std::u32string_view(U"/:\\?%*|\"<>").find(character) != std::u32string_view::npos ||
                            Unicode::isLineBreak(character);
        spaced.push_back(breaks ? U' ' : character);
    }
    std::string name =
        Unicode::prefixCharacters(Unicode::trimmedCharacters(Unicode::fromCodePoints(spaced), " \t"), 60);
    if (name.empty()) name = localized("Recording");
    return localizedFormat("%@ evidence", {name});
}

void EvidenceExporter::copyImage(Pasteboard& pasteboard, std::string_view png) {
    pasteboard.restore(PasteboardSnapshot{{{PasteboardRepresentation{"image/png", std::string(png)}}}});
}

void copyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& destination) {
    std::error_code ignored;
    const auto resolvedSource = std::filesystem::weakly_canonical(source, ignored);
    const auto resolvedDestination = std::filesystem::weakly_canonical(destination, ignored);
    if (!resolvedSource.empty() && resolvedSource == resolvedDestination) return;
    struct stat from {};
    struct stat to {};
    if (::stat(source.c_str(), &from) == 0 && ::stat(destination.c_str(), &to) == 0 && from.st_dev == to.st_dev &&
        from.st_ino == to.st_ino)
        return;
    const std::filesystem::path staging =
        destination.parent_path() / ("." + destination.filename().string() + "." + randomUUID() + ".partial");
    try {
        std::filesystem::copy_file(source, staging);
        std::filesystem::rename(staging, destination);
    } catch (...) {
        std::filesystem::remove(staging, ignored);
        throw;
    }
}

void zipFolder(const std::filesystem::path& folder, const std::filesystem::path& zipFile) {
    const auto fail = [] { throw EvidenceExporter::ExportError(EvidenceExporter::ExportError::Case::zipFailed); };
    int error = 0;
    zip_t* archive = zip_open(zipFile.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (archive == nullptr) fail();
    const std::string top = folder.filename().string();
    bool ok = zip_dir_add(archive, top.c_str(), ZIP_FL_ENC_UTF_8) >= 0;
    std::vector<std::string> names;
    std::error_code listing;
    for (const auto& entry : std::filesystem::directory_iterator(folder, listing))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    if (listing) ok = false;
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        if (!ok) break;
        zip_source_t* source = zip_source_file(archive, (folder / name).c_str(), 0, 0);
        if (source == nullptr) {
            ok = false;
            break;
        }
        if (zip_file_add(archive, (top + "/" + name).c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            ok = false;
        }
    }
    if (!ok) {
        zip_discard(archive);
        std::filesystem::remove(zipFile, listing);
        fail();
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        std::filesystem::remove(zipFile, listing);
        fail();
    }
    // Private like the cards it holds, whatever the umask gave the new file.
    if (::chmod(zipFile.c_str(), 0600) != 0) fail();
}

} // namespace tovrin
