/*
 * A repeating timer looks for the active modal widget and passes each new one to a callback;
 * ModalBoxes supplies a callback that records message boxes and presses their button.
 */
#include "ModalAnswers.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>

ModalAnswerer::ModalAnswerer(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
}

void ModalAnswerer::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    // A QPointer turns null when its window is destroyed, so a new window at the same address is
    // not taken for an answered one. Entries are never erased, which keeps Count right.
    for (const QPointer<QWidget>& seen : seen_) {
        if (seen == modal) return;  // answered already, still closing
    }
    seen_.emplace_back(modal);
    const QPointer<QWidget> answered(modal);
    answer_(modal);
    // An answer that failed half-way must not leave the test waiting for the window forever.
    if (::testing::Test::HasFatalFailure() && answered != nullptr && answered->isVisible()) answered->close();
}

ModalBoxes::ModalBoxes(QMessageBox::StandardButton button)
    : button_(button), answerer_([this](QWidget* modal) { answer(modal); }) {}

std::vector<ModalBoxes::Box> ModalBoxes::Take() {
    // With three boxes recorded and one taken before, this copies the last two; boxes_ keeps all
    // three for Answered.
    std::vector<Box> taken(boxes_.begin() + static_cast<std::ptrdiff_t>(taken_), boxes_.end());
    taken_ = boxes_.size();
    return taken;
}

void ModalBoxes::answer(QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) {
        if (others_)
            others_(modal);
        else
            modal->close();
        return;
    }
    // Recorded before the click, which may close the box.
    boxes_.push_back({box->windowTitle(), box->text()});
    QAbstractButton* press = box->button(button_);
    if (press != nullptr) {
        press->click();
    } else {
        box->reject();
    }
}
