#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "OrvelCore/Dictations/DictationHistory.hpp"

namespace tovrin {

// The history entries the recordings window lists, shared by its model and every page made
// from it: handing the list to a page, or a page to its rows, copies a pointer, not ten
// thousand entries. The entries never change once listed; a new list replaces the old one.
class ListedDictations {
public:
    using Entry = DictationHistory::Entry;

    ListedDictations() = default;
    ListedDictations(std::vector<Entry> entries) // NOLINT(google-explicit-constructor): a list is its entries
        : m_entries(std::make_shared<const std::vector<Entry>>(std::move(entries))) {}

    const std::vector<Entry>& entries() const {
        static const std::vector<Entry> none;
        return m_entries ? *m_entries : none;
    }
    operator const std::vector<Entry>&() const { return entries(); } // NOLINT(google-explicit-constructor)

    std::size_t size() const { return entries().size(); }
    bool empty() const { return entries().empty(); }
    const Entry& operator[](std::size_t index) const { return entries()[index]; }
    auto begin() const { return entries().begin(); }
    auto end() const { return entries().end(); }

    // The same list when it is shared, else compared entry by entry.
    bool operator==(const ListedDictations& other) const {
        return m_entries == other.m_entries || entries() == other.entries();
    }

private:
    std::shared_ptr<const std::vector<Entry>> m_entries;
};

} // namespace tovrin
