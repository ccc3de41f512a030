#include "OrvelCore/Recordings/SearchTextCache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cerrno>

#include <algorithm>
#include <bit>
#include <cstring>

#include "OrvelCore/Foundation/ByteScan.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {

namespace {

bool isASCII(std::string_view text) {
    return ByteScan::find(text, 0, ByteScan::hasHighByte, [](unsigned char byte) { return byte >= 0x80; }) ==
           text.size();
}

// Lower-cases "A" to "Z" and leaves every other byte as it is, eight bytes at a time:
// transcripts run to megabytes.
void lowerASCII(std::string& text) {
    using ByteScan::everyByte;
    char* at = text.data();
    char* const end = at + text.size();
    for (; end - at >= static_cast<std::ptrdiff_t>(ByteScan::wordSize); at += ByteScan::wordSize) {
        const ByteScan::Word word = ByteScan::load(at);
        const ByteScan::Word low = word & everyByte(0x7f);
        // A byte's top bit ends up set where its low seven bits are at least "A", and again
        // where they pass "Z"; the bytes in between, without a top bit of their own, are the
        // capitals.
        const ByteScan::Word fromA = low + everyByte(0x80 - 'A');
        const ByteScan::Word pastZ = low + everyByte(0x80 - 'Z' - 1);
        const ByteScan::Word capitals = (fromA ^ pastZ) & ~word & everyByte(0x80);
        ByteScan::store(at, word | (capitals >> 2));
    }
    for (; at < end; ++at) {
        if (*at >= 'A' && *at <= 'Z') *at = static_cast<char>(*at - 'A' + 'a');
    }
}

// The largest text the search reads of one file: a recording's notes and transcript each
// have their own limit, the one every reader of them keeps.
off_t largestText(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    const std::string_view name = std::string_view(file).substr(slash == std::string::npos ? 0 : slash + 1);
    return static_cast<off_t>(RecordingLibrary::largestText(name));
}

// How common a byte is in text, roughly, by the letter frequencies of English: lower is rarer.
// Digits, punctuation and the bytes past ASCII count as rare.
int commonness(unsigned char byte) {
    static constexpr std::string_view common = " etaoinshrdlcumwfgypbvkjxqz";
    if (byte >= 0x80) return 1;
    const std::size_t at = common.find(static_cast<char>(byte));
    return at == std::string_view::npos ? 0 : static_cast<int>(common.size() - at) + 1;
}

// Where `query` first stands in `text` at or after `from`; npos when nowhere. The text is
// scanned for the query's rarest byte and the query compared only where that byte stands:
// scanning for its first byte, often an "r" or an "e", stops every few bytes, and a letter
// typed that ends every match makes each text be read whole at the keystroke.
std::size_t textFind(std::string_view text, std::string_view query, std::size_t from) {
    if (from > text.size()) return std::string_view::npos;
    if (query.empty()) return from;
    if (query.size() > text.size() - from) return std::string_view::npos;
    std::size_t rare = 0;
    for (std::size_t i = 1; i < query.size(); ++i) {
        if (commonness(static_cast<unsigned char>(query[i])) < commonness(static_cast<unsigned char>(query[rare])))
            rare = i;
    }
    const char* at = text.data() + from + rare;
    const char* const last = text.data() + (text.size() - query.size()) + rare; // the last place it can stand
    const char first = query.front();
    const char final = query.back();
    while (at <= last) {
        const void* found = std::memchr(at, query[rare], static_cast<std::size_t>(last - at) + 1);
        if (!found) return std::string_view::npos;
        const char* const start = static_cast<const char*>(found) - rare;
        // Its two ends compared before the whole: most places the rare byte stands end there.
        if (start[0] == first && start[query.size() - 1] == final &&
            std::memcmp(start, query.data(), query.size()) == 0)
            return static_cast<std::size_t>(start - text.data());
        at = static_cast<const char*>(found) + 1;
    }
    return std::string_view::npos;
}

} // namespace

std::string searchLowercased(std::string_view text) {
    if (!isASCII(text)) return Unicode::lowercased(text);
    std::string lowered(text);
    lowerASCII(lowered);
    return lowered;
}

bool searchHolds(std::string_view text, std::string_view loweredQuery) {
    if (!isASCII(text)) return searchLowercased(text).find(loweredQuery) != std::string::npos;
    // ASCII lower-cases to ASCII, byte for byte, so a query byte past ASCII matches nothing.
    const auto lowered = [](char byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte; };
    return std::search(text.begin(), text.end(), loweredQuery.begin(), loweredQuery.end(),
                       [&](char inText, char inQuery) { return lowered(inText) == inQuery; }) != text.end() ||
           loweredQuery.empty();
}

SearchTextCache::Pass::Pass(SearchTextCache& cache, const std::string& folder) {
    if (cache.m_inPass) return;
    m_cache = &cache;
    cache.m_inPass = true;
    // Without a clock every use stays a round of its own, in a pass too.
    if (cache.m_clock) cache.m_passRound = cache.round();
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    if (trimmed.empty() || trimmed == "/") return;
    cache.m_passDescriptor = ::open(trimmed.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (cache.m_passDescriptor >= 0) cache.m_passFolder = std::move(trimmed);
}

SearchTextCache::Pass::~Pass() {
    if (!m_cache) return;
    if (m_cache->m_passDescriptor >= 0) ::close(m_cache->m_passDescriptor);
    m_cache->m_passDescriptor = -1;
    m_cache->m_passFolder.clear();
    m_cache->m_inPass = false;
    m_cache->m_passRound = 0;
}

std::uint64_t SearchTextCache::round() {
    if (m_passRound != 0) return m_passRound;
    const std::uint64_t changes = RecordingLibrary::changesMade() + RecordingLibrary::textsWritten();
    const Clock::Uptime now = m_clock ? m_clock->uptime() : Clock::Uptime{};
    if (!m_clock || !m_roundOpen || changes != m_roundChanges || now - m_roundStarted >= trustedFor) {
        // The count is taken before any file of the new round is checked: a write that lands
        // while the round runs moves it, and ends the round at the next use.
        ++m_round;
        m_roundOpen = true;
        m_roundStarted = now;
        m_roundChanges = changes;
    }
    return m_round;
}

void SearchTextCache::clear() {
    ++m_generation;
    std::unordered_map<std::string, Entry>().swap(m_entries);
#if defined(__GLIBC__)
    // Each text is tens of kilobytes, below the size the allocator maps on its own, so the
    // freed texts stay in the heap among blocks still in use, and the resident memory with
    // them, until the heap's free pages are handed back.
    malloc_trim(0);
#endif
}

SearchTextCache::Location SearchTextCache::locate(const std::string& file) const {
    const std::size_t length = m_passFolder.size();
    if (m_passDescriptor >= 0 && file.size() > length + 1 && file[length] == '/' &&
        file.compare(0, length, m_passFolder) == 0)
        return {m_passDescriptor, file.c_str() + length + 1};
    return {AT_FDCWD, file.c_str()};
}

void SearchTextCache::forget(const std::string& file) {
    if (m_entries.erase(file) != 0) ++m_generation;
}

SearchTextCache::Entry* SearchTextCache::entry(const std::string& file, bool wantsOriginal, bool trusting,
                                               Node** node) {
    const std::uint64_t checkRound = trusting ? round() : 0;
    if (trusting) {
        Node* known = node ? *node : nullptr;
        if (!known) {
            const auto found = m_entries.find(file);
            if (found != m_entries.end()) known = &*found;
        }
        if (known && known->second.checkedIn == checkRound) {
            if (node) *node = known;
            return known->second.present ? &known->second : nullptr;
        }
    }
    struct stat info {};
    const Location location = locate(file);
    if (::fstatat(location.directory, location.name, &info, 0) != 0 || !S_ISREG(info.st_mode)) {
        if (!trusting) {
            forget(file);
            return nullptr;
        }
        // The search remembers the file is not there until the round ends.
        const auto missing = m_entries.try_emplace(file).first;
        missing->second = Entry{};
        missing->second.checkedIn = checkRound;
        if (node) *node = &*missing;
        return nullptr;
    }
    auto [found, inserted] = m_entries.try_emplace(file);
    if (node) *node = &*found;
    Entry& cached = found->second;
    // Checked now: a search in this round may trust it (a check outside any round counts for none).
    cached.checkedIn = checkRound;
    const bool keepsOriginal = wantsOriginal || cached.keepsOriginal;
    if (!inserted && cached.present && cached.stamp == stampOf(info) && (cached.keepsOriginal || !keepsOriginal))
        return &cached;
    cached = Entry{};
    cached.present = true;
    cached.checkedIn = checkRound;
    cached.keepsOriginal = keepsOriginal;
    cached.version = ++m_reads;

    // Read through one descriptor, and stamp the text with what that descriptor saw before
    // and after the read: a file replaced or written meanwhile is read again next time.
    const int descriptor = ::openat(location.directory, location.name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return &cached;
    struct stat before {};
    if (::fstat(descriptor, &before) != 0 || !S_ISREG(before.st_mode) || before.st_size > largestText(file)) {
        ::close(descriptor);
        return &cached;
    }
    std::string bytes(static_cast<std::size_t>(before.st_size), '\0');
    std::size_t filled = 0;
    bool failed = false;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(descriptor, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    struct stat after {};
    const bool settled = ::fstat(descriptor, &after) == 0 && stampOf(after) == stampOf(before);
    ::close(descriptor);
    if (failed) return &cached;
    bytes.resize(filled);
    if (keepsOriginal) {
        // The lower-cased text is made from this one when the search first asks for it.
        if (isASCII(bytes) || Unicode::isValidUTF8(bytes)) cached.original = std::move(bytes);
    } else if (isASCII(bytes)) {
        lowerASCII(bytes);
        cached.text = std::move(bytes);
    } else if (Unicode::isValidUTF8(bytes)) {
        cached.text = Unicode::lowercased(bytes);
    }
    if (settled && filled == static_cast<std::size_t>(before.st_size)) cached.stamp = stampOf(before);
    return &cached;
}

SearchTextCache::Entry* SearchTextCache::lowered(const std::string& file, bool trusting, Node** node) {
    Entry* cached = entry(file, false, trusting, node);
    if (cached && !cached->text && cached->original) cached->text = searchLowercased(*cached->original);
    return cached;
}

const std::string* SearchTextCache::text(const std::string& file) {
    Entry* cached = lowered(file);
    if (!cached || !cached->text) return nullptr;
    return &*cached->text;
}

const std::string* SearchTextCache::originalText(const std::filesystem::path& file, std::uint64_t* version) {
    Entry* cached = entry(file.native(), true);
    if (!cached || !cached->original) return nullptr;
    if (version) *version = cached->version;
    return &*cached->original;
}

std::optional<bool> SearchTextCache::contains(const std::string& file, const std::string& loweredQuery) {
    return answer(lowered(file, true), loweredQuery);
}

std::optional<bool> SearchTextCache::contains(const std::string& file, const std::string& loweredQuery,
                                              Place& place) {
    Node* node = nullptr;
    Entry* cached = lowered(file, true, &node);
    place.node = node;
    place.generation = m_generation;
    return answer(cached, loweredQuery);
}

std::optional<bool> SearchTextCache::contains(const Place& place, const std::string& loweredQuery) {
    Node* node = static_cast<Node*>(place.node);
    // The key is the node's own: entries stay where they are while the table grows.
    return answer(lowered(node->first, true, &node), loweredQuery);
}

void SearchTextCache::prepare(const std::string& loweredQuery) {
    if (m_current >= 0 && m_remembered[static_cast<std::size_t>(m_current)].query == loweredQuery) return;
    int place = -1;
    for (int i = 0; i < rememberedQueries && place < 0; ++i)
        if (m_remembered[static_cast<std::size_t>(i)].query == loweredQuery) place = i;
    if (place < 0) {
        // The place of the query asked longest ago, whose answers every text forgets.
        place = 0;
        for (int i = 1; i < rememberedQueries; ++i)
            if (m_remembered[static_cast<std::size_t>(i)].used < m_remembered[static_cast<std::size_t>(place)].used)
                place = i;
        const std::uint64_t kept = ~(std::uint64_t{1} << place);
        for (auto& [file, cached] : m_entries) {
            cached.answered &= kept;
            cached.held &= kept;
        }
        m_remembered[static_cast<std::size_t>(place)].query = loweredQuery;
    }
    m_current = place;
    m_remembered[static_cast<std::size_t>(place)].used = ++m_queriesAsked;
    m_holdingCurrent = m_heldByCurrent = 0;
    for (int i = 0; i < rememberedQueries; ++i) {
        const auto& other = m_remembered[static_cast<std::size_t>(i)].query;
        if (i == place || !other) continue;
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (other->find(loweredQuery) != std::string::npos) m_holdingCurrent |= bit;
        const std::size_t at = loweredQuery.find(*other);
        if (at != std::string::npos) {
            m_heldByCurrent |= bit;
            m_placeInCurrent[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(at);
        }
    }
}

std::optional<bool> SearchTextCache::answer(Entry* cached, const std::string& loweredQuery) {
    if (!cached || !cached->text) return std::nullopt;
    prepare(loweredQuery);
    const std::uint64_t bit = std::uint64_t{1} << m_current;
    if (cached->answered & bit) return (cached->held & bit) != 0;
    // The text is the one these answers were found in (a text read again starts without any).
    const std::uint64_t held = cached->answered & cached->held;
    const std::uint64_t lacked = cached->answered & ~cached->held;
    std::uint32_t firstAt = 0; // where the query first stands, or a place before it
    bool holds = false;
    if (held & m_holdingCurrent) {
        holds = true;
    } else if (!(lacked & m_heldByCurrent)) {
        // Wherever the query stands, each remembered query it holds stands at its own place in
        // it from there, so not before that one's first place in the text.
        std::size_t from = 0;
        for (std::uint64_t within = held & m_heldByCurrent; within; within &= within - 1) {
            const auto i = static_cast<std::size_t>(std::countr_zero(within));
            if (cached->firstAt[i] > m_placeInCurrent[i]) from = std::max<std::size_t>(from, cached->firstAt[i] - m_placeInCurrent[i]);
        }
        const std::size_t at = textFind(*cached->text, loweredQuery, from);
        holds = at != std::string_view::npos;
        if (holds) firstAt = static_cast<std::uint32_t>(at);
    }
    cached->answered |= bit;
    if (holds) {
        cached->held |= bit;
        cached->firstAt[static_cast<std::size_t>(m_current)] = firstAt;
    } else {
        cached->held &= ~bit;
    }
    return holds;
}

} // namespace tovrin
