#pragma once
// Mean and 99th percentile of a benchmark's timed samples.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vehicles_bench {

inline double Mean(const std::vector<double>& v) {
  double sum = 0.0;
  for (double x : v) sum += x;
  return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}

inline double P99(std::vector<double> v) {
  if (v.empty()) return 0.0;
  const auto at = static_cast<std::size_t>(0.99 * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(at), v.end());
  return v[at];
}

}  // namespace vehicles_bench
