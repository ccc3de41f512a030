#pragma once

#include <optional>

namespace tovrin {

// The longest a recording is taken to last: 99:59:59, the most a clock text shows. A length
// read from a record or a teammate's index entry is held to it, so that one absurd number
// cannot stretch a scrubber, a seek or a clock past anything media holds; the media's own
// length replaces it once the media is open.
inline constexpr double longestMediaLength = 359999;

// A length read from a file or a peer, held to 0 ... `longestMediaLength`: not a number and
// negative lengths are 0, longer ones (infinity too) the longest.
double heldMediaLength(double seconds);

// A length fit to be handed to others (a teammate's index entry): finite, not negative and
// short of `longestMediaLength`, which a length held when read stands for; else 0, which
// says the length is not known and lets the reader take the media's own.
double plausibleMediaLength(double seconds);

// Where a seek to `requested` seconds lands in media of `length` seconds (none while
// unknown: within the longest length): from 0 to the end, not a number at the start.
double seekableTime(double requested, std::optional<double> length);

} // namespace tovrin
