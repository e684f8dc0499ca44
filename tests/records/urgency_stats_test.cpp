// The repair totals and the urgency statistics of the breakdowns listed.
#include <gtest/gtest.h>

#include "records/urgency_stats.h"

namespace gardalis::records {
namespace {

// The parse result is dereferenced without a check, so the texts given here must be well-formed
// decimals.
xbase::Decimal dec(const char* text) {
    return *xbase::Decimal::parse(text);
}

struct Case {
    const char* name;
    std::vector<ListedBreakdown> listed;
    const char* francs;
    const char* euros;
    std::array<int, kLevels> counts;
    // Position 0 holds level 1. A height is the level's share of 200, counted over the breakdowns
    // within the five levels: two of four give 100, and the one breakdown at level 5 gives 200
    // although three are listed.
    std::array<double, kLevels> heights;
    std::array<const char*, kLevels> costs;
};

TEST(UrgencyStats, TotalsCountsBarsAndLabels) {
    const Case cases[] = {
        {"nothing listed", {}, "0.00", "0.00", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {"0 F", "0 F", "0 F", "0 F", "0 F"}},
        {"one at level 3", {{3, dec("120.00")}}, "120.00", "18.29", {0, 0, 1, 0, 0}, {0, 0, 200, 0, 0},
         {"0 F", "0 F", "120 F", "0 F", "0 F"}},
        {"two at 1, two at 4",
         {{1, dec("100.40")}, {4, dec("0")}, {1, dec("100.40")}, {4, dec("10.50")}},
         "211.30", "32.21", {2, 0, 0, 2, 0}, {100, 0, 0, 100, 0}, {"201 F", "0 F", "0 F", "11 F", "0 F"}},
        // A new breakdown (level 0) and a level past 5: in the totals, in no level.
        {"outside the levels", {{0, dec("6.55957")}, {7, dec("0")}, {5, dec("1.49")}}, "8.04957", "1.23",
         {0, 0, 0, 0, 1}, {0, 0, 0, 0, 200}, {"0 F", "0 F", "0 F", "0 F", "1 F"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stats = urgencyStats(c.listed);
        ASSERT_TRUE(stats.isOk()) << stats.status().message();
        EXPECT_EQ(stats->francs, dec(c.francs));
        EXPECT_EQ(stats->euros, dec(c.euros));
        for (int k = 0; k < kLevels; ++k) {
            const UrgencyLevel& level = stats->levels[size_t(k)];
            EXPECT_EQ(level.count, c.counts[size_t(k)]) << "level " << k + 1;
            EXPECT_DOUBLE_EQ(level.barHeight, c.heights[size_t(k)]) << "level " << k + 1;
            // The bars stand on a common base at 232 and the two labels move with the top. A
            // height of 100 puts the bar at 132, the count at 103 and the cost at 118.
            EXPECT_DOUBLE_EQ(level.barTop(), 232 - c.heights[size_t(k)]);
            EXPECT_DOUBLE_EQ(level.countTop(), 203 - c.heights[size_t(k)]);
            EXPECT_DOUBLE_EQ(level.costTop(), 218 - c.heights[size_t(k)]);
            EXPECT_EQ(level.costText(), QString::fromUtf8(c.costs[size_t(k)]));
            EXPECT_EQ(level.countText(), QString::number(c.counts[size_t(k)]) + QStringLiteral(" panne(s)"));
        }
    }
}

}  // namespace
}  // namespace gardalis::records
