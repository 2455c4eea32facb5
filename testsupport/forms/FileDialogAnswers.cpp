/*
 * Finds widgets inside a QFileDialog by object name and runs the event loop until they are ready:
 * the file name box until it has the focus, the list until it shows a name. Failures are reported
 * with ADD_FAILURE, which does not end the test, so callers must check for a null pointer or an
 * invalid index.
 */
#include "FileDialogAnswers.h"

#include "EventLoop.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

QLineEdit* FocusFileNameBox(QFileDialog* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (edit == nullptr) {
        ADD_FAILURE() << "the file dialog has no file name box";
        return nullptr;
    }
    // A widget gets the keyboard focus only in the active window, so the dialog is activated
    // first.
    dialog->activateWindow();
    QApplication::setActiveWindow(dialog);
    edit->setFocus();
    if (!WaitInLoopUntil([edit] { return edit->hasFocus(); })) {
        ADD_FAILURE() << "the file name box never got the focus";
        return nullptr;
    }
    return edit;
}

QModelIndex ListedItem(QFileDialog* dialog, const QString& name) {
    auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (list == nullptr) {
        ADD_FAILURE() << "the file dialog has no list";
        return {};
    }
    QModelIndex item;
    const bool listed = WaitInLoopUntil([&] {
        // The root and the row count are read again on each try, as both can change while the loop
        // runs.
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(root); ++row) {
            const QModelIndex index = list->model()->index(row, 0, root);
            if (index.data().toString() == name) {
                item = index;
                return true;
            }
        }
        return false;
    });
    if (!listed) ADD_FAILURE() << "the file dialog never lists " << name.toStdString();
    return item;
}
