// How much of what the conversion meets a run of cvconv keeps: decided once from the options
// and handed as one value to every part of the work.
#pragma once

enum class Accounting {
    None,    // nothing: the converter's fastest path
    Counts,  // how many code pairs were converted, left blank and passed through
    Places,  // the counts and the first few places of each kind (--report)
    Strict,  // the counts and places, and the run stops at the first place (--strict)
};
