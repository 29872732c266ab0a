#pragma once

#include <vector>

/** The value below which this share (0 … 1) of the values lie, by the nearest rank. */
double percentile (std::vector<double> values, double share);

double median (std::vector<double> values);
