#include "OrvelCore/App/UpdateState.hpp"

#include <cctype>
#include <vector>

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {
namespace {

struct VersionPart {
    bool isNumber = false;
    unsigned long long number = 0;
    std::string text;
};

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Digit runs and runs of letters; dots, dashes and the like only separate.
std::vector<VersionPart> partsOf(std::string_view version) {
    std::vector<VersionPart> parts;
    std::size_t index = 0;
    while (index < version.size()) {
        const char c = version[index];
        if (isDigit(c)) {
            VersionPart part{.isNumber = true};
            while (index < version.size() && isDigit(version[index])) {
                if (part.number < 1'000'000'000'000ULL) part.number = part.number * 10 + (version[index] - '0');
                ++index;
            }
            parts.push_back(part);
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            VersionPart part;
            while (index < version.size() && std::isalpha(static_cast<unsigned char>(version[index])))
                part.text += version[index++];
            parts.push_back(part);
        } else {
            ++index;
        }
    }
    return parts;
}

bool isNewer(std::string_view candidate, std::string_view than) {
    return compareVersions(than, candidate) < 0;
}

} // namespace

int compareVersions(std::string_view a, std::string_view b) {
    const auto left = partsOf(a);
    const auto right = partsOf(b);
    for (std::size_t index = 0; index < std::max(left.size(), right.size()); ++index) {
        const VersionPart zero{.isNumber = true};
        const VersionPart& x = index < left.size() ? left[index] : zero;
        const VersionPart& y = index < right.size() ? right[index] : zero;
        if (x.isNumber && y.isNumber) {
            if (x.number != y.number) return x.number < y.number ? -1 : 1;
            continue;
        }
        // A word (a pre-release such as "b" or "rc") ranks below any number in its place.
        if (x.isNumber != y.isNumber) {
            const bool xMissing = index >= left.size();
            const bool yMissing = index >= right.size();
            if (xMissing) return 1;  // "1.2" after "1.2b1"
            if (yMissing) return -1; // "1.2b1" before "1.2"
            return x.isNumber ? 1 : -1;
        }
        if (x.text != y.text) return x.text < y.text ? -1 : 1;
    }
    return 0;
}

UpdateState nextUpdateState(const UpdateState& state, const UpdateEvent& event) {
    using Kind = UpdateState::Kind;
    switch (event.kind) {
    case UpdateEvent::Kind::found:
        if (!isNewer(event.version, event.running)) return state;
        switch (state.kind) {
        case Kind::none:
        case Kind::available: return UpdateState::available(event.version);
        case Kind::ready: return isNewer(event.version, state.version) ? UpdateState::available(event.version) : state;
        case Kind::installing: return state;
        }
        return state;
    case UpdateEvent::Kind::downloaded:
        if (!isNewer(event.version, event.running)) return state;
        return UpdateState::ready(event.version);
    case UpdateEvent::Kind::notFound:
        switch (state.kind) {
        case Kind::none:
        case Kind::available: return UpdateState::none();
        case Kind::ready:
        case Kind::installing: return state;
        }
        return state;
    case UpdateEvent::Kind::installing:
        switch (state.kind) {
        case Kind::none: return UpdateState::none();
        case Kind::available:
        case Kind::ready:
        case Kind::installing: return UpdateState::installing(state.version);
        }
        return state;
    case UpdateEvent::Kind::aborted:
        switch (state.kind) {
        case Kind::none: return UpdateState::none();
        case Kind::available:
        case Kind::ready: return state;
        case Kind::installing: return UpdateState::ready(state.version);
        }
        return state;
    case UpdateEvent::Kind::skipped: return UpdateState::none();
    }
    return state;
}

std::optional<UpdateMenuText> menuText(const UpdateState& state, bool waiting) {
    switch (state.kind) {
    case UpdateState::Kind::none: return std::nullopt;
    case UpdateState::Kind::available:
        return UpdateMenuText{localizedFormat("Update to Tovrin %@…", {state.version}),
                              localized("A new version is available"), true};
    case UpdateState::Kind::ready:
        if (waiting)
            return UpdateMenuText{localized("Restart to Update"),
                                  localizedFormat("Tovrin %@ · after this recording", {state.version}), false};
        return UpdateMenuText{localized("Restart to Update"), localizedFormat("Tovrin %@ is ready", {state.version}),
                              true};
    case UpdateState::Kind::installing:
        return UpdateMenuText{localized("Updating…"), localizedFormat("Tovrin %@", {state.version}), false};
    }
    return std::nullopt;
}

} // namespace tovrin
