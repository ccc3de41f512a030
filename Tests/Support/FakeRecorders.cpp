#include "Support/FakeRecorders.hpp"

#include <fstream>

namespace tovrin {

void FakeRecorders::writeMedia(const std::filesystem::path& file) const {
    if (writeNothing) return;
    std::ofstream(file, std::ios::binary) << "fragmented media of a fake recorder";
}

} // namespace tovrin
