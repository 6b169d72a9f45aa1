#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "unitlink/unit_table.h"

namespace orvanta {

// A cue's number, decimal so that 2.5 goes between 2 and 3: kept in thousandths, so numbers
// compare and round-trip exactly.
class CueNumber {
public:
    static constexpr std::int64_t kLargest = 999'999'999;  // 999999.999

    constexpr CueNumber() = default;
    static constexpr CueNumber FromThousandths(std::int64_t thousandths) {
        CueNumber number;
        number.thousandths_ = thousandths;
        return number;
    }
    // "3", "2.5", "10.125": digits with at most three decimals, above 0 and at most kLargest
    // thousandths; nothing for any other text.
    static std::optional<CueNumber> Parse(std::string_view text);

    std::int64_t thousandths() const { return thousandths_; }
    // "3", "2.5", "10.125": no trailing zeros.
    std::string text() const;
    auto operator<=>(const CueNumber&) const = default;

private:
    std::int64_t thousandths_ = 1000;
};

// A position the console remembers: for each unit a target frame, or nothing when the unit is
// not in the cue.
struct Cue {
    CueNumber number;
    std::string name;
    std::string note;
    std::array<std::optional<float>, kUnitCount> targets{};

    // The units with a target, in index order.
    std::vector<int> units() const;
    bool operator==(const Cue&) const = default;
};

// "Cue 3 'Crane up'", or "Cue 3" for a cue without a name.
std::string CueTitle(const Cue& cue);

// The cues in the operator's order, each number once.
class CueList {
public:
    const std::vector<Cue>& cues() const { return cues_; }
    int size() const { return static_cast<int>(cues_.size()); }
    bool empty() const { return cues_.empty(); }
    const Cue& at(int index) const { return cues_.at(static_cast<std::size_t>(index)); }
    std::optional<int> indexOf(CueNumber number) const;
    // Whether `number` is free for the cue at `index` (nothing: for a new cue).
    bool numberFree(CueNumber number, std::optional<int> index = std::nullopt) const;
    // The number of a cue made after the one at `after` (nothing: at the end): the next whole
    // number when it comes before the following cue's, else halfway to that; nothing when no
    // number lies between the two.
    std::optional<CueNumber> numberAfter(std::optional<int> after) const;

    // Every edit keeps each number once: an edit that would repeat a number is refused (false).
    bool insert(int index, Cue cue);
    bool replace(int index, Cue cue);
    void remove(int index);
    void move(int from, int to);
    // Every cue at once: an Open, or an edit taken back.
    void assign(std::vector<Cue> cues);

private:
    std::vector<Cue> cues_;
};

// Whether the cues' numbers differ from one another.
bool NumbersUnique(const std::vector<Cue>& cues);

}  // namespace orvanta
