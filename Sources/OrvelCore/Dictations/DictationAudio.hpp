#pragma once

#include <filesystem>
#include <vector>

#include "OrvelCore/Platform/MediaWriter.hpp"

namespace tovrin {

// Writes one M4A file of dictation audio: AAC at 32,000 bit/s from 16,000 Hz mono samples,
// created new with mode 0600 and never through a symbolic link. Throws MediaWriterError or
// the file system's error.
void writeDictationAudio(MediaWriterFactory& writers, const std::vector<float>& samples,
                         const std::filesystem::path& file);

// As writeDictationAudio; on any failure deletes what was written and answers false. Any
// thread.
bool encodeDictationAudio(MediaWriterFactory& writers, const std::vector<float>& samples,
                          const std::filesystem::path& file);

// Lowers the calling thread's scheduling priority (nice 10, on Linux a thread's own), so that
// encodings yield the processor to a dictation and the desktop. The encoding queue runs it
// first on its worker. Nothing is reported when the system refuses.
void lowerCurrentThreadPriority();

// The niceness that value sets.
inline constexpr int encodingNiceness = 10;

} // namespace tovrin
