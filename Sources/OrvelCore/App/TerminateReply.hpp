#pragma once

namespace tovrin {

// The answer to a request to quit the application: quit now, stay, or quit once the work
// that was started has ended (the answer then comes later).
enum class TerminateReply { now, cancel, later };

} // namespace tovrin
