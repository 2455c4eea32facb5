// A file dialog answered as a person answers it: the file name box clicked into (the dialog
// then active, the box with the focus, so that what is typed stays there), a name waited for
// in the dialog's list of its folder, which it fills in the background. Use from the function
// that a ModalAnswerer or ModalBoxes hands the dialog to.
#pragma once

#include <QModelIndex>
#include <QString>

class QFileDialog;
class QLineEdit;

// The dialog's file name box with the focus in it; null (and the test failed) when the dialog
// has none or the focus never came.
QLineEdit* FocusFileNameBox(QFileDialog* dialog);

// The item of the dialog's list that shows `name`, once the dialog has listed it; invalid
// (and the test failed) when it never does.
QModelIndex ListedItem(QFileDialog* dialog, const QString& name);
