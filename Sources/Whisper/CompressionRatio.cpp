#include "Whisper/CompressionRatio.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <queue>
#include <vector>

namespace tovrin::whisper {

namespace {

constexpr int windowSize = 32768;
constexpr int minimumMatch = 3;
constexpr int maximumMatch = 258;
// zlib's level-6 tuning.
constexpr int goodLength = 8;
constexpr int lazyLength = 16;
constexpr int niceLength = 128;
constexpr int chainLength = 128;

constexpr std::array<int, 29> lengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                            31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> lengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                             2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> distanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                              33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                              1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> distanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                               6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

int lengthCode(int length) {
    int code = 0;
    while (code + 1 < static_cast<int>(lengthBase.size()) && lengthBase[code + 1] <= length)
        ++code;
    return code;
}

int distanceCode(int distance) {
    int code = 0;
    while (code + 1 < static_cast<int>(distanceBase.size()) && distanceBase[code + 1] <= distance)
        ++code;
    return code;
}

struct Symbols {
    std::array<std::uint32_t, 286> literalLength{};
    std::array<std::uint32_t, 30> distance{};
    std::uint64_t extraBits = 0;
};

// The LZ77 parse, counted into symbol frequencies.
Symbols parse(std::string_view text) {
    Symbols symbols;
    const int n = static_cast<int>(text.size());
    std::vector<int> head(1 << 15, -1);
    std::vector<int> previous(static_cast<std::size_t>(n), -1);
    auto hashAt = [&](int i) {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(text[i + 1]);
        const auto c = static_cast<unsigned char>(text[i + 2]);
        return static_cast<int>(((a << 10) ^ (b << 5) ^ c) & 0x7fff);
    };
    auto insert = [&](int i) {
        if (i + minimumMatch > n) return;
        const int h = hashAt(i);
        previous[static_cast<std::size_t>(i)] = head[static_cast<std::size_t>(h)];
        head[static_cast<std::size_t>(h)] = i;
    };
    // Longest match at i among earlier positions (inserted before i is), at most `chain` tries.
    auto longest = [&](int i, int atLeast) {
        std::pair<int, int> best{0, 0};
        if (i + minimumMatch > n) return best;
        int candidate = head[static_cast<std::size_t>(hashAt(i))];
        int chain = atLeast >= goodLength ? chainLength / 4 : chainLength;
        const int limit = std::min(maximumMatch, n - i);
        while (candidate >= 0 && i - candidate <= windowSize && chain-- > 0) {
            int length = 0;
            while (length < limit && text[candidate + length] == text[i + length])
                ++length;
            if (length > best.first) {
                best = {length, i - candidate};
                if (length >= niceLength || length == limit) break;
            }
            candidate = previous[static_cast<std::size_t>(candidate)];
        }
        if (best.first < minimumMatch) best = {0, 0};
        return best;
    };
    auto literal = [&](int i) { ++symbols.literalLength[static_cast<unsigned char>(text[i])]; };
    auto match = [&](int length, int distance) {
        const int l = lengthCode(length);
        const int d = distanceCode(distance);
        ++symbols.literalLength[static_cast<std::size_t>(257 + l)];
        ++symbols.distance[static_cast<std::size_t>(d)];
        symbols.extraBits += static_cast<std::uint64_t>(lengthExtra[static_cast<std::size_t>(l)] +
                                                        distanceExtra[static_cast<std::size_t>(d)]);
    };

    int i = 0;
    std::pair<int, int> pending{0, 0}; // a match found at i - 1 and held back for a better one at i
    bool havePending = false;
    // Emits the held match, which starts at i - 1, and moves past it.
    auto takePending = [&] {
        match(pending.first, pending.second);
        for (int k = 1; k < pending.first; ++k)
            insert(i - 1 + k);
        i += pending.first - 1;
        havePending = false;
    };
    while (i < n) {
        const auto current = longest(i, havePending ? pending.first : 0);
        if (havePending) {
            if (current.first > pending.first) {
                literal(i - 1); // the held match loses: emit its first byte as a literal
                pending = current;
                insert(i);
                ++i;
                if (pending.first >= lazyLength) takePending();
                continue;
            }
            takePending();
            continue;
        }
        insert(i);
        if (current.first >= minimumMatch) {
            if (current.first >= lazyLength) {
                match(current.first, current.second);
                for (int k = 1; k < current.first; ++k)
                    insert(i + k);
                i += current.first;
            } else {
                pending = current;
                havePending = true;
                ++i;
            }
            continue;
        }
        literal(i);
        ++i;
    }
    if (havePending) match(pending.first, pending.second);
    symbols.literalLength[256] = 1; // end of block
    return symbols;
}

// Huffman code lengths for the frequencies, at most `limit` bits (frequencies are flattened
// until the code fits, as a length-limited code would).
std::vector<int> codeLengths(std::vector<std::uint64_t> frequencies, int limit) {
    const std::size_t n = frequencies.size();
    std::vector<int> lengths(n, 0);
    for (;;) {
        std::vector<std::size_t> used;
        for (std::size_t i = 0; i < n; ++i) {
            if (frequencies[i] > 0) used.push_back(i);
        }
        if (used.empty()) return lengths;
        if (used.size() == 1) {
            lengths[used[0]] = 1;
            return lengths;
        }
        struct Node {
            std::uint64_t weight;
            int left, right;
        };
        std::vector<Node> nodes;
        using Entry = std::pair<std::uint64_t, int>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
        for (std::size_t symbol : used) {
            nodes.push_back({frequencies[symbol], -1, static_cast<int>(symbol)});
            queue.push({frequencies[symbol], static_cast<int>(nodes.size() - 1)});
        }
        while (queue.size() > 1) {
            const auto [wa, a] = queue.top();
            queue.pop();
            const auto [wb, b] = queue.top();
            queue.pop();
            nodes.push_back({wa + wb, a, b});
            queue.push({wa + wb, static_cast<int>(nodes.size() - 1)});
        }
        int deepest = 0;
        std::vector<std::pair<int, int>> stack{{queue.top().second, 0}};
        std::fill(lengths.begin(), lengths.end(), 0);
        while (!stack.empty()) {
            const auto [node, depth] = stack.back();
            stack.pop_back();
            if (nodes[static_cast<std::size_t>(node)].left < 0) {
                lengths[static_cast<std::size_t>(nodes[static_cast<std::size_t>(node)].right)] = depth;
                deepest = std::max(deepest, depth);
            } else {
                stack.push_back({nodes[static_cast<std::size_t>(node)].left, depth + 1});
                stack.push_back({nodes[static_cast<std::size_t>(node)].right, depth + 1});
            }
        }
        if (deepest <= limit) return lengths;
        for (std::uint64_t& f : frequencies) {
            if (f > 0) f = f / 2 + 1;
        }
    }
}

std::uint64_t fixedBits(const Symbols& s) {
    std::uint64_t bits = 3 + s.extraBits;
    for (int symbol = 0; symbol < 286; ++symbol) {
        const int length = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
        bits += static_cast<std::uint64_t>(length) * s.literalLength[static_cast<std::size_t>(symbol)];
    }
    for (std::uint32_t count : s.distance)
        bits += 5ull * count;
    return bits;
}

std::uint64_t dynamicBits(const Symbols& s) {
    const std::vector<int> literal = codeLengths({s.literalLength.begin(), s.literalLength.end()}, 15);
    std::vector<std::uint64_t> distanceFrequencies(s.distance.begin(), s.distance.end());
    std::vector<int> distance = codeLengths(distanceFrequencies, 15);
    std::uint64_t bits = 3 + 5 + 5 + 4 + s.extraBits;
    for (std::size_t i = 0; i < literal.size(); ++i)
        bits += static_cast<std::uint64_t>(literal[i]) * s.literalLength[i];
    for (std::size_t i = 0; i < distance.size(); ++i)
        bits += static_cast<std::uint64_t>(distance[i]) * s.distance[i];

    // The code lengths themselves, run-length coded (16: repeat previous 3-6, 17: zeros 3-10,
    // 18: zeros 11-138) with a Huffman code of their own.
    int literalCount = 286;
    while (literalCount > 257 && literal[static_cast<std::size_t>(literalCount - 1)] == 0)
        --literalCount;
    int distanceCount = 30;
    while (distanceCount > 1 && distance[static_cast<std::size_t>(distanceCount - 1)] == 0)
        --distanceCount;
    std::vector<int> sequence(literal.begin(), literal.begin() + literalCount);
    sequence.insert(sequence.end(), distance.begin(), distance.begin() + distanceCount);
    std::vector<std::uint64_t> frequencies(19, 0);
    std::uint64_t extra = 0;
    for (std::size_t i = 0; i < sequence.size();) {
        const int value = sequence[i];
        std::size_t run = 1;
        while (i + run < sequence.size() && sequence[i + run] == value)
            ++run;
        if (value == 0 && run >= 3) {
            std::size_t left = run;
            while (left >= 11) {
                const std::size_t take = std::min<std::size_t>(left, 138);
                ++frequencies[18];
                extra += 7;
                left -= take;
            }
            if (left >= 3) {
                ++frequencies[17];
                extra += 3;
                left = 0;
            }
            frequencies[0] += left;
        } else if (value != 0 && run >= 4) {
            ++frequencies[static_cast<std::size_t>(value)];
            std::size_t left = run - 1;
            while (left >= 3) {
                const std::size_t take = std::min<std::size_t>(left, 6);
                ++frequencies[16];
                extra += 2;
                left -= take;
            }
            frequencies[static_cast<std::size_t>(value)] += left;
        } else {
            frequencies[static_cast<std::size_t>(value)] += run;
        }
        i += run;
    }
    const std::vector<int> lengthCodes = codeLengths(frequencies, 7);
    constexpr int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    int codeCount = 19;
    while (codeCount > 4 && lengthCodes[static_cast<std::size_t>(order[codeCount - 1])] == 0)
        --codeCount;
    bits += 3ull * static_cast<std::uint64_t>(codeCount) + extra;
    for (std::size_t i = 0; i < 19; ++i)
        bits += static_cast<std::uint64_t>(lengthCodes[i]) * frequencies[i];
    return bits;
}

} // namespace

std::size_t deflatedSize(std::string_view text) {
    constexpr std::size_t framing = 2 + 4; // zlib header and Adler-32 check
    if (text.empty()) return framing + 2;
    const Symbols symbols = parse(text);
    const std::uint64_t bits = std::min(fixedBits(symbols), dynamicBits(symbols));
    const std::size_t stored = text.size() + 5 * ((text.size() + 65534) / 65535);
    return framing + std::min<std::size_t>(stored, static_cast<std::size_t>((bits + 7) / 8));
}

double compressionRatio(std::string_view text) {
    if (text.empty()) return 0.0;
    return static_cast<double>(text.size()) / static_cast<double>(deflatedSize(text));
}

} // namespace tovrin::whisper
