#include "OrvelCore/Dictations/DictationAudio.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <system_error>

#include "OrvelCore/Dictation/DictationArchive.hpp"

namespace tovrin {

void writeDictationAudio(MediaWriterFactory& writers, const std::vector<float>& samples,
                         const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    auto writer = writers.create({.file = file,
                                  .container = MediaContainer::m4a,
                                  .video = std::nullopt,
                                  .audio = {AudioTrackSettings{.format = {.sampleRate = 16000, .channels = 1},
                                                               .bitRate = 32000}}});
    writer->writeAudio(0, samples, 0);
    writer->finish();
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

void lowerCurrentThreadPriority() {
    const int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    if (current < encodingNiceness) ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), encodingNiceness);
}

bool encodeDictationAudio(MediaWriterFactory& writers, const std::vector<float>& samples,
                          const std::filesystem::path& file) {
    try {
        writeDictationAudio(writers, samples, file);
        return true;
    } catch (const std::exception&) {
        removeDictationAudio(file);
        return false;
    }
}

} // namespace tovrin
