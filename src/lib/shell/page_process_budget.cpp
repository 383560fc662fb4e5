/*
 * Drops ends older than the window, adds the new one and compares the number left with the limit.
 */
#include "page_process_budget.hpp"

#include <algorithm>

namespace vimora::shell {

bool PageProcessBudget::spent_by(TimePoint at) {
    std::erase_if(ends_, [this, at](TimePoint then) { return at - then > limits_.window; });
    ends_.push_back(at);
    return ends_.size() >= limits_.ends;
}

}  // namespace vimora::shell
