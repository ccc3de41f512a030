#pragma once

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "OrvelCore/Platform/MediaWriter.hpp"

namespace tovrin {

// What a fake writer was given, kept by its factory after the writer is gone.
struct FakeMediaFile {
    MediaWriterSettings settings;
    std::vector<double> videoTimes;              // the frames taken
    std::vector<std::vector<float>> audio;       // per track, the samples appended
    std::vector<std::vector<double>> audioTimes; // per track, the start of each run
    bool finished = false;
};

class FakeMediaWriterFactory final : public MediaWriterFactory {
public:
    std::unique_ptr<MediaWriter> create(const MediaWriterSettings& settings) override;

    std::exception_ptr createError;       // thrown by `create` while set
    std::atomic<bool> failWrites = false; // writes throw while set

    std::vector<FakeMediaFile> files() const;

private:
    class Writer;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<FakeMediaFile>> m_files;
};

} // namespace tovrin
