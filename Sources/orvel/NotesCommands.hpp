#pragma once

#include "orvel/CommandTable.hpp"

namespace tovrin {

// The hidden developer commands of the notes subsystem: `notes`, `live-notes` and
// `speakers`. Each run makes the parts it needs (a Qt main queue, the engines, the account
// session, the video and text readers), waits for its operation while the main queue keeps
// serving, and prints the operation's text unchanged.
struct NotesCommands {
    static void add(CommandTable& table);
};

} // namespace tovrin
