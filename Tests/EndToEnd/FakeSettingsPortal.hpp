#pragma once

#include <cstdint>

#include "EndToEnd/SessionBusService.hpp"

namespace tovrin {

// The desktop's settings portal as a program reads its appearance: "org.freedesktop.portal.Desktop"
// on the session bus, answering Read for the colour scheme (1 prefers dark, 2 light) and
// refusing every other setting, as a portal without it does.
class FakeSettingsPortal {
public:
    explicit FakeSettingsPortal(std::uint32_t colorScheme);

    bool isServing() const { return m_service.isServing(); }

private:
    const std::uint32_t m_colorScheme;
    SessionBusService m_service; // last: it answers with the scheme above
};

} // namespace tovrin
