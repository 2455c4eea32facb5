// Modal windows answered the way a person answers them, while the code under test waits in
// their nested event loop (QDialog::exec): ModalAnswerer hands every modal window that opens
// to a function once; ModalBoxes answers message boxes (error boxes, confirmations) by
// pressing a button, keeping what each said, and hands the other modal windows (the file
// dialog) to a function the test gives, or closes them. Both look at the application's
// modal widget every few milliseconds from the event loop, which every nested loop runs.
// Need the Qt application object; use them from the GUI thread.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(QWidget*)> answer);
    ModalAnswerer(const ModalAnswerer&) = delete;
    ModalAnswerer& operator=(const ModalAnswerer&) = delete;

    // How many modal windows were answered.
    int Count() const { return static_cast<int>(seen_.size()); }

private:
    void poll();

    std::function<void(QWidget*)> answer_;
    QTimer timer_;
    std::vector<QPointer<QWidget>> seen_;
};

class ModalBoxes {
public:
    // What a message box said.
    struct Box {
        QString title;
        QString text;
    };

    // Every message box is answered with `button`; one without that button is rejected
    // (Escape), as a person closes it.
    explicit ModalBoxes(QMessageBox::StandardButton button = QMessageBox::Ok);
    ModalBoxes(const ModalBoxes&) = delete;
    ModalBoxes& operator=(const ModalBoxes&) = delete;

    // The boxes answered so far, in the order they opened.
    const std::vector<Box>& Answered() const { return boxes_; }
    // The boxes answered since the last call.
    std::vector<Box> Take();
    // The modal windows that are not message boxes are handed to `answer` from now on
    // (none: each is closed).
    void AnswerOthersWith(std::function<void(QWidget*)> answer) { others_ = std::move(answer); }

private:
    void answer(QWidget* modal);

    QMessageBox::StandardButton button_;
    std::function<void(QWidget*)> others_;
    std::vector<Box> boxes_;
    std::size_t taken_ = 0;
    ModalAnswerer answerer_;
};
