#include "OrvelCore/Dictation/DictationArchive.hpp"

#include <system_error>

#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {

bool removeDictationAudio(const std::filesystem::path& file) {
    std::error_code error;
    // remove_all takes a folder with its contents and removes a symbolic link itself, never
    // what it points to.
    std::filesystem::remove_all(file, error);
    if (!error || !Paths::fileType(file)) return true;
    Log::info("dictation audio: cannot delete " + file.filename().string() + ": " + error.message());
    return false;
}

} // namespace tovrin
