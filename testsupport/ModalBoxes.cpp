/*
 * Records the title and text of each modal message box, then ends it with OK.
 */
#include "ModalBoxes.h"

ModalBoxes::ModalBoxes()
    : answerer_([this](QWidget* modal) {
          auto* box = qobject_cast<QMessageBox*>(modal);
          if (box == nullptr) return;
          boxes_.push_back({box->windowTitle(), box->text()});
          box->done(QMessageBox::Ok);
      }) {}
