/*
 * Picks ranked values from unsorted samples, partially sorting a copy.
 */
#include "Statistics.h"

#include <algorithm>
#include <cmath>

double percentile (std::vector<double> values, double share)
{
    if (values.empty())
        return 0.0;

    const auto rank = (std::size_t) std::ceil (share * (double) values.size());
    // Ranks start at 1: half of 5 values gives rank 3, index 2; share 0 is raised to rank 1.
    const auto index = std::clamp<std::size_t> (rank, 1, values.size()) - 1;
    std::nth_element (values.begin(), values.begin() + (long) index, values.end());
    return values[index];
}

double median (std::vector<double> values)
{
    return percentile (std::move (values), 0.5);
}
