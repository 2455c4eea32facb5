#include "text/InputsInOrder.h"

std::size_t InputsInOrder::Read(char* buffer, std::size_t size) {
    for (;;) {
        if (current_) {
            if (const std::size_t got = current_->Read(buffer, size); got != 0) {
                read_ += got;
                return got;
            }
            current_.reset();
        }
        if (next_ == names_.size()) return 0;
        current_ = std::make_unique<InputFile>(names_[next_++]);
        inputs_.Add(current_->Name(), read_);
    }
}
