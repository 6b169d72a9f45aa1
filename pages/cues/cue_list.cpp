/*
 * Converts cue numbers between text and integer thousandths, and holds the cues in a vector whose
 * order is the caller's, not that of the numbers. insert and replace ask numberFree, which
 * searches through indexOf, before they touch the vector, so a refused edit changes nothing.
 * assign stores its argument as it comes: uniqueness there rests with the caller, and
 * NumbersUnique tests a whole vector for it.
 */
#include "pages/cues/cue_list.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <utility>

#include "base/text_helpers.h"

namespace orvanta {

namespace {

constexpr std::int64_t kOne = 1000;

// "2" of "2.5": digits only, at least one.
std::optional<std::int64_t> Digits(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes a leading minus, so the digit test is what refuses "-5". The end test
    // refuses "2x", and a value too large for the integer comes back as an error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<CueNumber> CueNumber::Parse(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    std::string_view decimals = point == std::string_view::npos ? "" : text.substr(point + 1);
    // More than three decimals are refused, not rounded, and so is a bare point as in "2.". Text
    // without a point passes with empty decimals.
    if (decimals.size() > 3 || (point != std::string_view::npos && decimals.empty()) ||
        whole.size() > 6) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> wholeValue = Digits(whole);
    std::string padded(decimals);
    // Zeros go on the right to make thousandths: "2.5" gives "500" and 2 * 1000 + 500 = 2500,
    // while "2.05" gives "050" and 2050.
    padded.resize(3, '0');
    const std::optional<std::int64_t> decimalValue = Digits(padded);
    if (!wholeValue || !decimalValue) {
        return std::nullopt;
    }
    const std::int64_t thousandths = *wholeValue * kOne + *decimalValue;
    if (thousandths <= 0 || thousandths > kLargest) {
        return std::nullopt;
    }
    return FromThousandths(thousandths);
}

std::string CueNumber::text() const {
    std::string text = std::to_string(thousandths_ / kOne);
    const std::int64_t decimals = thousandths_ % kOne;
    if (decimals != 0) {
        std::string fraction = FormatBounded("%03lld", static_cast<long long>(decimals));
        // Ends before the string is empty, because decimals is not 0: 2050 gives "050", then "05",
        // so "2.05".
        while (fraction.back() == '0') {
            fraction.pop_back();
        }
        text += "." + fraction;
    }
    return text;
}

std::vector<int> Cue::units() const {
    std::vector<int> units;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (targets[static_cast<std::size_t>(unit)]) {
            units.push_back(unit);
        }
    }
    return units;
}

std::string CueTitle(const Cue& cue) {
    std::string title = "Cue " + cue.number.text();
    if (!cue.name.empty()) {
        title += " '" + cue.name + "'";
    }
    return title;
}

bool NumbersUnique(const std::vector<Cue>& cues) {
    std::set<CueNumber> numbers;
    for (const Cue& cue : cues) {
        if (!numbers.insert(cue.number).second) {
            return false;
        }
    }
    return true;
}

std::optional<int> CueList::indexOf(CueNumber number) const {
    for (int index = 0; index < size(); ++index) {
        if (at(index).number == number) {
            return index;
        }
    }
    return std::nullopt;
}

bool CueList::numberFree(CueNumber number, std::optional<int> index) const {
    const std::optional<int> holder = indexOf(number);
    // A cue may keep its own number when it is replaced. With no index, a holder compares unequal
    // to nothing, so a new cue is refused any number in use.
    return !holder || holder == index;
}

std::optional<CueNumber> CueList::numberAfter(std::optional<int> after) const {
    if (empty()) {
        return CueNumber::FromThousandths(kOne);
    }
    const int last = size() - 1;
    const int index = std::min(after.value_or(last), last);
    const std::int64_t from = at(index).number.thousandths();
    // The next whole number strictly above: 2500 gives 3000, and 3000 gives 4000.
    const std::int64_t whole = (from / kOne + 1) * kOne;
    if (index == last) {
        return whole <= CueNumber::kLargest ? std::optional(CueNumber::FromThousandths(whole))
                                            : std::nullopt;
    }
    const std::int64_t next = at(index + 1).number.thousandths();
    if (whole < next) {
        return CueNumber::FromThousandths(whole);
    }
    const std::int64_t halfway = from + (next - from) / 2;
    // Between 2000 and 3000 this gives 2500. Between 2000 and 2001 the division yields 0, so
    // nothing fits. A following cue with a lower number, possible since the list is unsorted, also
    // ends here.
    if (halfway <= from || halfway >= next) {
        return std::nullopt;
    }
    return CueNumber::FromThousandths(halfway);
}

bool CueList::insert(int index, Cue cue) {
    if (!numberFree(cue.number)) {
        return false;
    }
    cues_.insert(cues_.begin() + std::clamp(index, 0, size()), std::move(cue));
    return true;
}

bool CueList::replace(int index, Cue cue) {
    if (!numberFree(cue.number, index)) {
        return false;
    }
    cues_.at(static_cast<std::size_t>(index)) = std::move(cue);
    return true;
}

// Needs an index within the list: erase does no range check, unlike the at() in replace and move.
void CueList::remove(int index) {
    cues_.erase(cues_.begin() + index);
}

void CueList::move(int from, int to) {
    Cue cue = std::move(cues_.at(static_cast<std::size_t>(from)));
    cues_.erase(cues_.begin() + from);
    // `to` counts positions after the removal: moving 0 to 2 in A B C leaves B C, then gives B C
    // A. size() is already the smaller one here, so the clamp allows the end.
    cues_.insert(cues_.begin() + std::clamp(to, 0, size()), std::move(cue));
}

void CueList::assign(std::vector<Cue> cues) {
    cues_ = std::move(cues);
}

}  // namespace orvanta
