// Test support: answers the modal message boxes that the code under test opens, the way a
// person would, and records what each one said. It looks every few milliseconds, so it also
// answers boxes opened from inside a nested event loop (QMessageBox::exec). Needs the Qt
// application object to exist.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <vector>

class ModalBoxes {
public:
    struct Box {
        QString title;
        QString text;
    };

    ModalBoxes();
    ~ModalBoxes();
    ModalBoxes(const ModalBoxes&) = delete;
    ModalBoxes& operator=(const ModalBoxes&) = delete;

    // The boxes answered so far, in the order they opened.
    const std::vector<Box>& Answered() const { return boxes_; }

private:
    void answerOpenBoxes();

    QTimer timer_;
    std::vector<Box> boxes_;
};
