// ModalBoxes: while it lives, answers the modal message boxes that the code under test opens
// the way a person would (pressing OK), and records what each one said. Other modal windows
// (the file dialog) are left to whoever answers them. Needs the Qt application object.
#pragma once

#include "ModalAnswerer.h"

#include <vector>

class ModalBoxes {
public:
    using Box = SeenBox;

    ModalBoxes();
    ModalBoxes(const ModalBoxes&) = delete;
    ModalBoxes& operator=(const ModalBoxes&) = delete;

    // The boxes answered so far, in the order they opened.
    const std::vector<Box>& Answered() const { return boxes_; }

private:
    std::vector<Box> boxes_;
    ModalAnswerer answerer_;
};
