#pragma once

namespace tovrin {

// A port on 127.0.0.1 that was free a moment ago.
int freeLoopbackPort();
// True when something accepts connections on the loopback port.
bool loopbackPortAnswers(int port);

} // namespace tovrin
