#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "OrvelCore/Notes/NotesText.hpp"
#include "OrvelCore/Notes/SummaryDocument.hpp"
#include "OrvelCore/Notes/TranscriptDocument.hpp"

namespace tovrin {

// How one parsed notes document is split between the reading text of the main column (a lead,
// then the rest behind "View details") and the cards of the side column. Every section goes to
// exactly one place: the lead, the notes text, a card, or nowhere. Pure.
namespace SummaryBody {

enum class Part { notes, cards };

// The stored kind of a section, else the kind its title names.
SummaryDocument::Kind sectionKind(const SummaryDocument::Section& section);

// The sections whose items are tasks: those of kind tasks or bugs (topics aside); without any
// and without any stored kind, the first numbered section.
std::set<std::size_t> taskSectionIndices(const std::vector<SummaryDocument::Section>& sections);

// Whether section `index` is shown as a card (when it has real items).
bool isCardSection(const std::vector<SummaryDocument::Section>& sections, std::size_t index);

// Every timed item whose text is not a placeholder, numbered from 1 in document order, keyed by
// (item index, section index).
std::map<std::pair<int, int>, int> momentNumbers(const std::vector<SummaryDocument::Section>& sections);

// The transcript words behind a timed item: the last paragraph starting at most a second after
// it (else the first), with its speaker, cut at a word before 200 characters.
std::optional<std::string> quote(double time, const std::vector<TranscriptDocument::Paragraph>& transcript);

// The blocks of the notes text of the whole document; `item` is (item index, section index).
std::vector<NoteBlock> noteBlocks(const SummaryDocument& document,
                                  const std::vector<TranscriptDocument::Paragraph>& transcript);

// How many blocks at the start are lead blocks.
std::size_t leadCount(const std::vector<NoteBlock>& blocks);

// Whether the notice over notes written before notes had topics shows under the notes: only
// where the notes can be written again and the document has sections, none of them a notes or
// topic section.
bool showsOlderNotes(const SummaryDocument& document, bool canRegenerate);

// The heading shown for a section title ("requested changes" reads "Tasks").
std::string headingTitle(const std::string& title);
// The title of the card of a section: "Tasks" (localised) for a tasks card; for a bugs,
// decisions, steps or open questions card under its usual heading (English or Spanish, in any
// letter case) that heading in the interface's language; else the section's heading.
std::string cardTitle(const SummaryDocument::Section& section);

// The block of `blocks` to highlight: the first with an item whose text is `highlighted`.
std::optional<int> highlightedBlock(const std::vector<NoteBlock>& blocks, const std::optional<std::string>& highlighted);

} // namespace SummaryBody
} // namespace tovrin
