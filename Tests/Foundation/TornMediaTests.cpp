#include "OrvelCore/Foundation/TornMedia.hpp"

#include <gtest/gtest.h>

#include <string>

#include "OrvelCore/Foundation/Files.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

// A top-level box of `size` bytes as a file states it; `body` bytes of it are written.
std::string box(const char* type, std::uint32_t size, std::size_t body) {
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>(size >> shift & 0xff);
    bytes += type;
    return bytes + std::string(body, 'x');
}

std::string whole(const char* type, std::uint32_t size) {
    return box(type, size, size - 8);
}

TEST(TornMedia, aFileEndingInsideAFragmentsHeaderIsCutBackToItsLastWholeFragment) {
    const std::string header = whole("ftyp", 24) + whole("moov", 100);
    const std::string fragment = whole("moof", 40) + whole("mdat", 400);
    const struct {
        const char* name;
        std::string bytes;
        std::optional<std::uintmax_t> cutTo;
    } cases[] = {
        {"ends inside a fragment's header", header + fragment + box("moof", 40, 12), header.size() + fragment.size()},
        {"ends inside a box's own size and type", header + fragment + std::string(3, '\0'),
         header.size() + fragment.size()},
        {"ends inside the index written last", header + fragment + box("mfra", 300, 20),
         header.size() + fragment.size()},
        {"whole", header + fragment + whole("mfra", 16), std::nullopt},
        {"ends inside media data, whose header is whole", header + fragment + whole("moof", 40) + box("mdat", 400, 9),
         std::nullopt},
        {"its own header is torn", whole("ftyp", 24) + box("moov", 100, 30), std::nullopt},
        {"no header before the torn box", whole("ftyp", 24) + box("moof", 40, 3), std::nullopt},
        {"not boxes at all", std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(40, '\0'), std::nullopt},
        {"a box that claims less than its own header", header + box("moof", 4, 20), std::nullopt},
        {"empty", "", std::nullopt},
    };
    TemporaryFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / "recording.mp4";
        writeFileAtomically(file, c.bytes);
        EXPECT_EQ(cutTornFragment(file), c.cutTo);
        EXPECT_EQ(std::filesystem::file_size(file), c.cutTo.value_or(c.bytes.size()));
        EXPECT_EQ(readFile(file).value_or(""), c.bytes.substr(0, c.cutTo.value_or(c.bytes.size())));
    }
    EXPECT_FALSE(cutTornFragment(folder / "missing.mp4"));
}

} // namespace
} // namespace tovrin
