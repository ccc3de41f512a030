#include "OrvelCore/Dictation/DictationArchive.hpp"

#include <system_error>

#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {

bool removeDictationAudio(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::remove(file, error);
    if (!error) return true;
    Log::info("dictation audio: cannot delete " + file.filename().string() + ": " + error.message());
    return false;
}

} // namespace tovrin
