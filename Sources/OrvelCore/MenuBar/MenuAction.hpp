#pragma once

namespace tovrin {

// What the status menu can be asked to do. The recent-recording actions come with the id
// of the recording they act on.
enum class MenuAction {
    open,
    copyChanges,
    copyEvidence,
    copySummary,
    copyTranscript,
    copyVideo,
    reveal,
    redo,
    retry,
    dictate, // opens the dictation settings
};

} // namespace tovrin
