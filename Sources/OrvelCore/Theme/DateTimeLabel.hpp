#pragma once

#include <string>

#include "OrvelCore/Foundation/Dates.hpp"

namespace tovrin {

// The date and time of lists and headers in the interface locale, in the local time zone:
// the abbreviated weekday, day and month as the locale orders them, without full stops,
// then " · " and the locale's hour and minutes ("Tue, Mar 4 · 3:07 PM", "mar, 4 mar · 15:07").
std::string dateTimeLabel(Date date);
// Its two halves: the day ("Tue, Mar 4", "mar, 4 mar") and the time ("3:07 PM", "15:07").
std::string dayLabel(Date date);
std::string timeOfDayLabel(Date date);

} // namespace tovrin
