/*
 * Read loops until it has bytes to give or no names are left. It hands on what the test of an
 * input has already taken, then reads that input directly, and drops it for the next once both are
 * spent. An empty input is passed over inside the loop, so its end is not mistaken for the end of
 * the text.
 */
#include "text/InputsInOrder.h"

#include "text/ForeignInputs.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace {

bool IsRegular(const InputFile& in) {
    struct stat st {};
    return fstat(in.Descriptor(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::size_t InputsInOrder::Read(char* buffer, std::size_t size) {
    for (;;) {
        if (current_) {
            if (beginningAt_ < beginning_.size()) {
                const std::size_t got = std::min(size, beginning_.size() - beginningAt_);
                std::memcpy(buffer, beginning_.data() + beginningAt_, got);
                beginningAt_ += got;
                read_ += got;
                return got;
            }
            if (!endedInBeginning_) {
                if (const std::size_t got = current_->Read(buffer, size); got != 0) {
                    read_ += got;
                    return got;
                }
            }
            current_.reset();
        }
        if (next_ == names_.size()) return 0;
        current_ = std::make_unique<InputFile>(names_[next_++]);
        // read_ counts the bytes handed on so far, which is this input's offset in the joined
        // text: after inputs of 10 and 0 bytes, the third starts at 10, as the second does.
        inputs_.Add(current_->Name(), read_);
        beginning_.clear();
        beginningAt_ = 0;
        endedInBeginning_ = false;
        if (check_ && !IsRegular(*current_)) {
            beginning_ = ReadCheckedBeginning(*current_, *check_, endedInBeginning_);
        }
    }
}
