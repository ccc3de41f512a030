#pragma once

#include <cstddef>
#include <vector>

namespace tovrin {

// Agglomerative clustering with average linkage: every item starts alone, and the two
// clusters whose items are closest on average merge while that average distance is at most
// the threshold. Distances are Euclidean. Runs in time and memory quadratic in the number of
// items (nearest-neighbour chains), and gives the same result for the same input: ties go to
// the lower index. Pure; callable from any thread.
namespace AverageLinkage {

// One cluster number per item, numbered from 0 in the order of each cluster's first item.
std::vector<int> cluster(const std::vector<std::vector<float>>& items, double threshold);

} // namespace AverageLinkage
} // namespace tovrin
