// summary.md: the notes reader takes any text.
#include "Fuzz/FuzzInput.hpp"
#include "OrvelCore/Notes/SummaryDocument.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tovrin;
    const SummaryDocument document = SummaryDocument::parse(fuzz::text(data, size));
    SummaryDocument::taskSections(document.sections);
    for (const auto& section : document.sections)
        SummaryDocument::kind(section.title);
    return 0;
}
