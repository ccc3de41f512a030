#include "OrvelCore/Design/RecordingCopy.hpp"

#include <sys/stat.h>

#include <system_error>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

// Copies the tree of `from` into the new folder `to`; links are skipped with a warning.
void copyTree(const fs::path& from, const fs::path& to) {
    fs::create_directory(to);
    fs::permissions(to, fs::perms::owner_all);
    for (const auto& entry : fs::directory_iterator(from)) {
        const auto status = entry.symlink_status();
        const auto target = to / entry.path().filename();
        if (fs::is_symlink(status)) {
            Log::warning("design: " + entry.path().string() + " is a symbolic link and was not copied");
        } else if (fs::is_directory(status)) {
            copyTree(entry.path(), target);
        } else if (fs::is_regular_file(status)) {
            fs::copy_file(entry.path(), target, fs::copy_options::none);
            fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
        }
    }
}

RecordingCopyResult refuse(std::string reason) {
    Log::warning("design: --recording " + reason);
    return RecordingCopyRefusal{std::move(reason)};
}

} // namespace

RecordingCopyResult copyRecordingIntoLibrary(const std::string& recording, const RecordingLibrary& library,
                                             const std::optional<std::string>& notes) {
    if (recording.empty()) return refuse("is empty");
    // The last component as written: "folder/" is the folder, but "folder/.." names none.
    std::string written = recording;
    while (written.size() > 1 && written.back() == '/') written.pop_back();
    const fs::path given(written);
    const std::string name = given.filename().string();
    if (name.empty() || name == "." || name == ".." || given == given.root_path())
        return refuse("names no recording folder: " + recording);

    std::error_code error;
    const fs::path source = fs::absolute(given, error).lexically_normal();
    if (error) return refuse("cannot be resolved: " + recording);
    const auto status = fs::symlink_status(source, error);
    if (error || !fs::exists(status)) return refuse("does not exist: " + recording);
    if (fs::is_symlink(status)) return refuse("is a symbolic link: " + recording);
    if (!fs::is_directory(status)) return refuse("is not a folder: " + recording);

    try {
        fs::create_directories(library.root);
        std::string id = name;
        for (int number = 2; fs::exists(fs::symlink_status(library.root / id)); ++number)
            id = name + " " + std::to_string(number);
        const fs::path copy = library.folder(id);
        if (copy.parent_path() != library.root) return refuse("names no recording folder: " + recording);
        try {
            copyTree(source, copy);
        } catch (...) {
            std::error_code ignored;
            fs::remove_all(copy, ignored);
            throw;
        }

        if (notes) {
            const auto notesStatus = fs::status(*notes, error);
            if (!error && fs::is_regular_file(notesStatus)) {
                std::error_code ignored;
                fs::remove(copy / "summary.md", ignored);
                fs::copy_file(*notes, copy / "summary.md", ignored);
            } else {
                Log::warning("design: --notes names no file, the recording keeps its own notes: " + *notes);
            }
        }

        if (auto record = library.load(id)) {
            record->shared = false;
            record->shareHintDismissed = false;
            record->upload = RecordingInfo::Stage::skipped;
            try {
                library.save(*record);
            } catch (const std::exception&) {
            }
        }
        return id;
    } catch (const std::exception& failure) {
        return refuse(std::string("could not be copied: ") + failure.what());
    }
}

} // namespace tovrin
