#include "Platform/Linux/AverageLinkage.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>

namespace tovrin::AverageLinkage {
namespace {

struct Merge {
    std::size_t left = 0;
    std::size_t right = 0;
    double distance = 0;
};

class UnionFind {
public:
    explicit UnionFind(std::size_t count)
        : m_parent(count) {
        std::iota(m_parent.begin(), m_parent.end(), std::size_t{0});
    }
    std::size_t find(std::size_t item) {
        while (m_parent[item] != item) {
            m_parent[item] = m_parent[m_parent[item]];
            item = m_parent[item];
        }
        return item;
    }
    void unite(std::size_t a, std::size_t b) {
        a = find(a);
        b = find(b);
        if (a != b) m_parent[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<std::size_t> m_parent;
};

double distance(const std::vector<float>& a, const std::vector<float>& b) {
    double sum = 0;
    for (std::size_t index = 0; index < a.size() && index < b.size(); ++index) {
        const double difference = static_cast<double>(a[index]) - static_cast<double>(b[index]);
        sum += difference * difference;
    }
    return std::sqrt(sum);
}

// The whole dendrogram by nearest-neighbour chains; each merge names one member item of
// either side.
std::vector<Merge> dendrogram(const std::vector<std::vector<float>>& items) {
    const std::size_t count = items.size();
    std::vector<double> distances(count * count, 0);
    for (std::size_t a = 0; a < count; ++a) {
        for (std::size_t b = a + 1; b < count; ++b)
            distances[a * count + b] = distances[b * count + a] = distance(items[a], items[b]);
    }
    const auto at = [&](std::size_t a, std::size_t b) -> double& { return distances[a * count + b]; };

    std::vector<std::size_t> sizes(count, 1);
    std::vector<bool> active(count, true);
    std::vector<std::size_t> chain;
    std::vector<Merge> merges;
    std::size_t remaining = count;
    while (remaining > 1) {
        if (chain.empty()) {
            const auto first = std::find(active.begin(), active.end(), true);
            chain.push_back(static_cast<std::size_t>(first - active.begin()));
        }
        const std::size_t top = chain.back();
        const std::size_t previous = chain.size() >= 2 ? chain[chain.size() - 2] : count;
        std::size_t nearest = count;
        double nearestDistance = std::numeric_limits<double>::infinity();
        if (previous != count) {
            nearest = previous;
            nearestDistance = at(top, previous);
        }
        for (std::size_t other = 0; other < count; ++other) {
            if (!active[other] || other == top) continue;
            if (at(top, other) < nearestDistance) {
                nearest = other;
                nearestDistance = at(top, other);
            }
        }
        if (nearest != previous) {
            chain.push_back(nearest);
            continue;
        }
        // Reciprocal nearest neighbours: merge them into the lower index.
        chain.pop_back();
        chain.pop_back();
        const std::size_t kept = std::min(top, previous);
        const std::size_t gone = std::max(top, previous);
        merges.push_back({kept, gone, nearestDistance});
        for (std::size_t other = 0; other < count; ++other) {
            if (!active[other] || other == kept || other == gone) continue;
            const double merged = (static_cast<double>(sizes[kept]) * at(kept, other) +
                                   static_cast<double>(sizes[gone]) * at(gone, other)) /
                                  static_cast<double>(sizes[kept] + sizes[gone]);
            at(kept, other) = at(other, kept) = merged;
        }
        sizes[kept] += sizes[gone];
        active[gone] = false;
        --remaining;
    }
    return merges;
}

} // namespace

std::vector<int> cluster(const std::vector<std::vector<float>>& items, double threshold) {
    std::vector<Merge> merges = dendrogram(items);
    std::stable_sort(merges.begin(), merges.end(),
                     [](const Merge& left, const Merge& right) { return left.distance < right.distance; });
    UnionFind sets(items.size());
    for (const Merge& merge : merges) {
        if (merge.distance > threshold) break;
        sets.unite(merge.left, merge.right);
    }
    std::map<std::size_t, int> numbers;
    std::vector<int> result(items.size());
    for (std::size_t item = 0; item < items.size(); ++item) {
        const std::size_t root = sets.find(item);
        const auto found = numbers.try_emplace(root, static_cast<int>(numbers.size())).first;
        result[item] = found->second;
    }
    return result;
}

} // namespace tovrin::AverageLinkage
