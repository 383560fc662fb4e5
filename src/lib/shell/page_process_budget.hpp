// How often the page process may die before loading the page again stops helping.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

namespace vimora::shell {

using TimePoint = std::chrono::steady_clock::time_point;

class PageProcessBudget {
public:
    struct Limits {
        std::size_t ends = 3;                     // this many ends...
        std::chrono::milliseconds window{60000};  // ...within this long: give up
    };

    explicit PageProcessBudget(Limits limits) : limits_(limits) {}

    // Notes an end at `at` (times come in order); true when the ends within the window have used up
    // the budget. An end exactly one window after an earlier one still counts with it.
    [[nodiscard]] bool spent_by(TimePoint at);
    [[nodiscard]] std::size_t recent() const { return ends_.size(); }
    [[nodiscard]] const Limits& limits() const { return limits_; }

private:
    Limits limits_;
    std::vector<TimePoint> ends_;
};

}  // namespace vimora::shell
