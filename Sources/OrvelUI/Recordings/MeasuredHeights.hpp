#pragma once

#include <map>

namespace tovrin {

// The heights a wrapped label gave for the widths it was asked about. A label that lets its
// text be selected lays the whole text out again for each question, and nested layouts ask
// many times over for one pass; the owner forgets them when its text or font changes.
class MeasuredHeights {
public:
    template <class Measure>
    int at(int width, const Measure& measure) {
        if (const auto found = m_heights.find(width); found != m_heights.end()) return found->second;
        // A window dragged wider and narrower asks about many widths; only recent ones are kept.
        if (m_heights.size() >= 8) m_heights.clear();
        const int height = measure(width);
        m_heights.emplace(width, height);
        return height;
    }
    void clear() { m_heights.clear(); }

private:
    std::map<int, int> m_heights;
};

} // namespace tovrin
