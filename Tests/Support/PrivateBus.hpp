#pragma once

#include <string>

#include "Support/TemporaryFolder.hpp"

namespace tovrin {

// A session bus of the test's own, so that a fake service can own a well-known name whatever
// runs on the session bus. It starts no services by itself: a call to a name nobody owns fails
// instead of starting the desktop's own service. `address` is empty when dbus-daemon cannot
// start here.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    std::string address;

private:
    TemporaryFolder m_folder;
    int m_pid = 0;
};

} // namespace tovrin
