#include "Recordings/RecordingsFixture.hpp"

#include <fstream>
#include <sstream>

namespace tovrin {

RecordingsFixture::RecordingsFixture() {
    std::filesystem::create_directories(library.root);
}

RecordingInfo RecordingsFixture::addRecording(const std::string& id, std::function<void(RecordingInfo&)> edit) {
    RecordingInfo info;
    info.id = id;
    info.createdAt = base;
    info.duration = 60;
    info.videoFile = id + ".mp4";
    if (edit) edit(info);
    std::filesystem::create_directories(library.root / id);
    library.save(info);
    return info;
}

void RecordingsFixture::writeFile(const std::string& id, const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(library.root / id);
    std::ofstream(library.root / id / name, std::ios::binary) << bytes;
}

std::optional<std::string> RecordingsFixture::readFile(const std::string& id, const std::string& name) const {
    std::ifstream stream(library.root / id / name, std::ios::binary);
    if (!stream) return std::nullopt;
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

std::filesystem::file_time_type RecordingsFixture::modified(const std::string& id, const std::string& name) const {
    return std::filesystem::last_write_time(library.root / id / name);
}

SharedEntry RecordingsFixture::entry(const std::string& slug, const std::string& id, const std::string& title,
                                     const std::string& member) {
    SharedEntry shared;
    shared.memberSlug = slug;
    shared.recordingID = id;
    shared.title = title;
    shared.member = member;
    shared.duration = 120;
    shared.folder = "members/" + slug + "/" + id + "/";
    return shared;
}

} // namespace tovrin
