#include "Platform/Linux/AverageLinkage.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

TEST(AverageLinkage, groupsItemsCloserThanTheThreshold) {
    const std::vector<std::vector<float>> items{{0, 0}, {10, 10}, {0.5, 0}, {10, 10.5}, {0, 0.5}};
    EXPECT_EQ(AverageLinkage::cluster(items, 1.0), (std::vector<int>{0, 1, 0, 1, 0}));
    EXPECT_EQ(AverageLinkage::cluster(items, 100), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(AverageLinkage::cluster(items, 0.1), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(AverageLinkage, usesTheAverageDistanceBetweenClusters) {
    // Single linkage would chain 0-1-2-3 at 1.0; the average distance of {0,1} to {2,3} is 2.0.
    const std::vector<std::vector<float>> items{{0}, {1}, {2}, {3}};
    EXPECT_EQ(AverageLinkage::cluster(items, 1.5), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(AverageLinkage::cluster(items, 2.0), (std::vector<int>{0, 0, 0, 0}));
}

TEST(AverageLinkage, handlesNoItemsAndOneItem) {
    EXPECT_TRUE(AverageLinkage::cluster({}, 1).empty());
    EXPECT_EQ(AverageLinkage::cluster({{3, 4}}, 1), (std::vector<int>{0}));
}

} // namespace
} // namespace tovrin
