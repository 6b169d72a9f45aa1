#pragma once

#include <string>
#include <string_view>
#include <vector>

// The benchmarks' results as rows of the figures table in docs/performance.md. Every figure is a
// ratio against a baseline taken in the same run on the same machine, so it holds on a busy one.
namespace orvanta::bench {

struct Goal {
    std::string text;  // "≥ 0.9"
    bool met = false;
};

Goal AtLeast(double ratio, double limit);
Goal AtMost(double ratio, double limit);
Goal Below(double ratio, double limit);

struct Figure {
    std::string name;
    std::string measured;
    std::string baseline;
    double ratio = 0.0;
    Goal goal;
};

// One Markdown table row on standard output.
void PrintFigure(const Figure& figure);
// A row for a figure that could not be taken, saying why.
void PrintUnmeasured(std::string_view name, std::string_view why);

// The middle sample (the mean of the two middle ones for an even count); 0 for none.
double Median(std::vector<double> samples);

}  // namespace orvanta::bench
