/*
 * A 5 ms timer scans the top-level windows, records any visible message box and answers it with
 * Ok.
 */
#include "ModalBoxes.h"

#include <QApplication>
#include <QWidget>

ModalBoxes::ModalBoxes() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { answerOpenBoxes(); });
    timer_.start(5);
}

ModalBoxes::~ModalBoxes() = default;

void ModalBoxes::answerOpenBoxes() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box == nullptr || !box->isVisible()) continue;
        boxes_.push_back({box->windowTitle(), box->text()});
        // Hides the box, so the next tick's visibility check skips it instead of recording it
        // twice.
        box->done(QMessageBox::Ok);
    }
}
