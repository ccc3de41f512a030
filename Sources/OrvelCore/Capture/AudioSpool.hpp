#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"

namespace tovrin {

// The crash-safety file of one dictation capture: every converted 16 kHz mono sample is
// appended as it arrives, so a crash, a forced quit or a failed transcription loses none of
// the user's words. The file holds raw 32-bit little-endian floats and nothing else; its
// name is "dictation-<milliseconds since 1970>-<8 upper-case hex digits>.f32".
//
// `append` runs on the capture thread and never touches the file system: it copies into
// memory and, about once a second of audio, hands a chunk to the spool's own serial queue
// ("tovrin.dictation.spool"), which alone writes the file. `close` hands the rest to that
// queue and returns at once; `flush` and the destructor wait for it. The file outlives the
// spool: deleting it is the business of whoever finishes the dictation.
class AudioSpool {
public:
    // Creates the folder (owner-only) and a new empty owner-only file dated `date`, named as a
    // password field's when `secureField`. Returns none, after logging why, when either cannot
    // be made.
    static std::unique_ptr<AudioSpool> create(const std::filesystem::path& folder,
                                              Date date = std::chrono::system_clock::now(), bool secureField = false);
    ~AudioSpool();
    AudioSpool(const AudioSpool&) = delete;
    AudioSpool& operator=(const AudioSpool&) = delete;

    // Copies the samples; never fails and never waits for the disk.
    void append(std::span<const float> samples);

    // Has the queue write everything pending, synchronise and close the file, after the
    // chunks handed to it before; returns without waiting for the disk. Later appends are kept
    // in memory but never written.
    void close();

    // Whether the queue has closed the file; from then on the spool goes without waiting.
    bool isClosed() const { return m_closed; }

    // Closes as `close` does and returns once the file is closed.
    void flush();

    const std::filesystem::path& url() const { return m_url; }

    // Renames the file to say its words are a password field's, once it is learnt that they are
    // (the focus moved into one while the key was held). The spool keeps writing to the same
    // file. Safe to call again; a file that cannot be renamed keeps its name, and why is logged.
    // On the thread that owns the spool.
    void markSecureField();

    // The same for a spool file that is already closed: answers the file's name from now on.
    static std::filesystem::path markSecureField(const std::filesystem::path& file);

    // Takes the mark away again, once it is learnt that the words are no password field's
    // (a spool is marked from its start until the focus is known). Safe to call on a file
    // without the mark. On the thread that owns the spool.
    void unmarkSecureField();

    // The samples of a spool file; empty when it cannot be read. Trailing bytes short of a
    // whole sample are ignored.
    static std::vector<float> samples(const std::filesystem::path& file);

    // The spool files in the folder, oldest first (files whose name has no date first, in
    // listing order); empty when the folder cannot be listed.
    static std::vector<std::filesystem::path> leftovers(const std::filesystem::path& folder);

    // The date in a spool file's name, or none.
    static std::optional<Date> date(const std::filesystem::path& file);

    // Whether a spool file's name says its words were meant for a password field (also after
    // the recovery renamed it to count its attempts).
    static bool isSecureField(const std::filesystem::path& file);

    static constexpr std::size_t handOffBytes = 64000; // one second of audio
    static constexpr int synchronisePeriod = 5;        // every fifth chunk is synchronised to disk

private:
    // Closes the file when the spool goes, after the queue has finished with it.
    class FileHandle {
    public:
        explicit FileHandle(int descriptor)
            : m_descriptor(descriptor) {}
        ~FileHandle();
        FileHandle(const FileHandle&) = delete;
        FileHandle& operator=(const FileHandle&) = delete;
        int get() const { return m_descriptor; }
        void close();

    private:
        int m_descriptor;
    };

    AudioSpool(std::filesystem::path url, int descriptor);
    void write(const std::vector<char>& chunk); // on the queue

    std::filesystem::path m_url;
    std::mutex m_lock; // guards m_pending
    std::vector<char> m_pending;
    FileHandle m_handle; // touched only on the queue
    int m_writes = 0;    // touched only on the queue
    std::atomic<bool> m_closed = false;
    SerialQueue m_queue;
};

} // namespace tovrin
