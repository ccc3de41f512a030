#pragma once

#include "OrvelCore/Dictations/DictationsPage.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"

namespace tovrin {

// What the "My dictations" page shows of the window's model now: its search, its merged
// dictations and own recordings, the history and trigger settings behind the empty state.
// Opening a voice note and moving recordings to the Trash go through the model, which
// outlives the page.
DictationsPage dictationsPageOf(RecordingsModel& model);

// Whether two pages would draw the same rows; their operations are not compared.
bool listsTheSame(const DictationsPage& one, const DictationsPage& other);

} // namespace tovrin
