/*
 * Judges ratios against limits and prints the results as six-cell Markdown rows, with a median
 * helper to condense samples beforehand.
 */
#include "bench/figure_table.h"

#include <algorithm>
#include <cstdio>

#include "base/text_helpers.h"

namespace orvanta::bench {

// The unrounded ratio is judged: 0.8996 against 0.9 prints as 0.900 and still misses.
Goal AtLeast(double ratio, double limit) {
    return {FormatBounded("≥ %g", limit), ratio >= limit};
}

Goal AtMost(double ratio, double limit) {
    return {FormatBounded("≤ %g", limit), ratio <= limit};
}

Goal Below(double ratio, double limit) {
    return {FormatBounded("< %g", limit), ratio < limit};
}

void PrintFigure(const Figure& figure) {
    std::printf("| %s | %s | %s | %.3f | %s | %s |\n", figure.name.c_str(), figure.measured.c_str(),
                figure.baseline.c_str(), figure.ratio, figure.goal.text.c_str(),
                figure.goal.met ? "met" : "**missed**");
    std::fflush(stdout);
}

void PrintUnmeasured(std::string_view name, std::string_view why) {
    // A string_view need not end in a null, so each length is passed as the precision.
    std::printf("| %.*s | not measured: %.*s | | | | **missed** |\n", static_cast<int>(name.size()),
                name.data(), static_cast<int>(why.size()), why.data());
    std::fflush(stdout);
}

// Taken by value, so sorting leaves the caller's order alone.
double Median(std::vector<double> samples) {
    if (samples.empty()) {
        return 0.0;
    }
    std::sort(samples.begin(), samples.end());
    const std::size_t middle = samples.size() / 2;
    if (samples.size() % 2 != 0) {
        return samples[middle];
    }
    // Four samples give middle 2, hence the mean of samples[1] and samples[2].
    return (samples[middle - 1] + samples[middle]) / 2.0;
}

}  // namespace orvanta::bench
