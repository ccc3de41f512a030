#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <string>
#include <utility>

#include "OrvelCore/Evidence/EvidenceItem.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"

namespace tovrin {

// The evidence cards drawn during the process, so that a task's popover opened again shows
// its card at once. It keeps the 16 cards used last: a card is a full-size picture, and a
// long session of opened popovers would otherwise hold every one of them until the program
// ends. Main thread only.
template <class Image>
class CardCache {
public:
    static constexpr std::size_t capacity = 16;

    // "<recording id>|<display title>|<item number>|<item text>": a recording whose title
    // changes, or an item whose text changes, gets a card of its own.
    static std::string key(const RecordingInfo& recording, const EvidenceItem& item) {
        return recording.id + "|" + recording.displayTitle() + "|" + std::to_string(item.number) + "|" + item.text;
    }

    // The card under the key, now the one used last; none when it is not kept.
    const Image* find(const std::string& key) {
        const auto found = m_images.find(key);
        if (found == m_images.end()) return nullptr;
        m_order.splice(m_order.end(), m_order, found->second.second);
        return &found->second.first;
    }

    // Keeps the card (a later one replaces an earlier one of the same key); past the capacity
    // the card used longest ago goes.
    void store(const std::string& key, Image image) {
        if (const auto found = m_images.find(key); found != m_images.end()) {
            found->second.first = std::move(image);
            m_order.splice(m_order.end(), m_order, found->second.second);
            return;
        }
        m_order.push_back(key);
        m_images.emplace(key, std::pair{std::move(image), std::prev(m_order.end())});
        if (m_images.size() > capacity) {
            m_images.erase(m_order.front());
            m_order.pop_front();
        }
    }

    std::size_t size() const { return m_images.size(); }

private:
    std::list<std::string> m_order; // least recently used first
    std::map<std::string, std::pair<Image, std::list<std::string>::iterator>> m_images;
};

} // namespace tovrin
