#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Tests on eight bytes at once, for the loops that walk texts of megabytes (transcripts, tool
// answers): a word the test passes is skipped whole, and only a word it flags is looked at
// byte by byte. Each test answers exactly whether some byte of the word qualifies.
namespace tovrin::ByteScan {

using Word = std::uint64_t;
constexpr std::size_t wordSize = sizeof(Word);

constexpr Word everyByte(unsigned char value) {
    return 0x0101010101010101ULL * value;
}

inline Word load(const char* bytes) {
    Word word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

inline void store(char* bytes, Word word) {
    std::memcpy(bytes, &word, sizeof word);
}

// Whether some byte has its top bit set (is not ASCII).
constexpr bool hasHighByte(Word word) {
    return (word & everyByte(0x80)) != 0;
}

// Whether some byte is below `limit`, which must be at most 0x80.
constexpr bool hasByteBelow(Word word, unsigned char limit) {
    return ((word - everyByte(limit)) & ~word & everyByte(0x80)) != 0;
}

// Whether some byte equals `value`.
constexpr bool hasByte(Word word, unsigned char value) {
    return hasByteBelow(word ^ everyByte(value), 1);
}

// The first index at or after `from` whose byte passes `stops`, or `text.size()`; whole words
// that `mayStop` clears are passed over.
template <class WordTest, class ByteTest>
std::size_t find(std::string_view text, std::size_t from, WordTest mayStop, ByteTest stops) {
    const char* const begin = text.data();
    std::size_t index = from;
    while (index < text.size()) {
        while (index + wordSize <= text.size() && !mayStop(load(begin + index)))
            index += wordSize;
        const std::size_t end = index + wordSize < text.size() ? index + wordSize : text.size();
        for (; index < end; ++index)
            if (stops(static_cast<unsigned char>(begin[index]))) return index;
    }
    return text.size();
}

} // namespace tovrin::ByteScan
