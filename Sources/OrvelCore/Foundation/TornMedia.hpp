#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tovrin {

// A fragmented MPEG-4 whose writing was cut short (a full disk, a crash) can end inside a
// fragment's header, and a reader then refuses the whole file. Cuts such a file back to the
// end of its last whole part, so that every fragment written before stays readable; the
// length it was cut to, or none where nothing was cut. A file that ends inside the media data
// of a fragment is left as it is (its header is whole, so a reader takes what is there), and
// so is one whose own header (the `ftyp` and `moov` boxes) is not whole, or that does not
// read as boxes at all.
std::optional<std::uintmax_t> cutTornFragment(const std::filesystem::path& file);

} // namespace tovrin
