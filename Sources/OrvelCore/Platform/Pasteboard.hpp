#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// One representation of a clipboard item: its type (a MIME type on Linux) and its bytes.
struct PasteboardRepresentation {
    std::string type;
    std::string data;
    bool operator==(const PasteboardRepresentation&) const = default;
};

// The whole contents of the clipboard: one entry per item, each the item's representations
// in the order the item lists its types.
struct PasteboardSnapshot {
    std::vector<std::vector<PasteboardRepresentation>> items;
    bool operator==(const PasteboardSnapshot&) const = default;
};

// Marks that tell clipboard managers how to treat what the program writes: `transient`
// (not worth keeping in a history) and `concealed` (never show or keep it).
enum class PasteboardMarker { transient, concealed };

// The desktop clipboard. Main thread only.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    // A count that changes every time anyone writes to the clipboard.
    virtual std::int64_t changeCount() const = 0;
    // The contents; none when some of them could not be read (a restore would lose them).
    virtual std::optional<PasteboardSnapshot> snapshot() = 0;
    // Replaces the contents with the snapshot; an empty snapshot leaves the clipboard empty.
    virtual void restore(const PasteboardSnapshot& snapshot) = 0;
    // Replaces the contents with the text, marked as told.
    virtual void write(std::string_view text, std::span<const PasteboardMarker> markers) = 0;
    // Whether another application has read the text of the last `write` yet. Where the
    // clipboard cannot tell, always true.
    virtual bool hasBeenRead() const { return true; }
};

} // namespace tovrin
