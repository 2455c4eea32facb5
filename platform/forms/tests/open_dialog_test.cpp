#include "Exception.h"
#include "ModalAnswerer.h"
#include "OpenDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct SeenDialog {
    QString directory;
    QStringList filters;
};

// Types `name` into the dialog's file name box and presses Open, or cancels when empty.
std::function<void(QWidget*)> typeAndOpen(const QString& name, SeenDialog& seen) {
    return [name, &seen](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        seen.directory = dialog->directory().absolutePath();
        seen.filters = dialog->nameFilters();
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

class OpenDialog : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        QFile file(folder.filePath(QStringLiteral("paper.dbf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        dialog.SetName("OpenDialog1");
        dialog.SetInitialDir(QFile::encodeName(folder.path()).toStdString() + "/");
        dialog.SetFilter("DBF File(*.dbf)|*.dbf");
    }
    QTemporaryDir folder;
    TOpenDialog dialog{nullptr};
    SeenDialog seen;
};

TEST_F(OpenDialog, StartsInTheInitialFolderAndGivesTheChosenFilesFullPath) {
    ModalAnswerer answerer(typeAndOpen(QStringLiteral("paper.dbf"), seen));
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(answerer.Count(), 1);
    EXPECT_EQ(seen.directory, folder.path());
    EXPECT_EQ(seen.filters, QStringList{QStringLiteral("DBF File(*.dbf) (*.dbf)")});
    EXPECT_EQ(dialog.FileName(),
              QFile::encodeName(folder.filePath(QStringLiteral("paper.dbf"))).toStdString());
}

TEST_F(OpenDialog, TakesANameOfNoFileAndAddsNoExtension) {
    ModalAnswerer answerer(typeAndOpen(QStringLiteral("missing"), seen));
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), QFile::encodeName(folder.filePath(QStringLiteral("missing"))).toStdString());
}

TEST_F(OpenDialog, CancelledLeavesTheFileNameAlone) {
    dialog.SetFileName("/earlier/choice.dbf");
    ModalAnswerer answerer(typeAndOpen(QString(), seen));
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(answerer.Count(), 1);
    EXPECT_EQ(dialog.FileName(), "/earlier/choice.dbf");
}

TEST_F(OpenDialog, SeveralFiltersAndMasks) {
    dialog.SetFilter("Tables|*.dbf;*.DBF|All files|*");
    ModalAnswerer answerer(typeAndOpen(QString(), seen));
    dialog.Execute();
    EXPECT_EQ(seen.filters,
              (QStringList{QStringLiteral("Tables (*.dbf *.DBF)"), QStringLiteral("All files (*)")}));
}

TEST_F(OpenDialog, AFilterWithoutItsPatternIsRefused) {
    dialog.SetFilter("DBF File(*.dbf)");
    try {
        dialog.Execute();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  "OpenDialog1: the filter \"DBF File(*.dbf)\" needs a pattern after every "
                  "description (\"description|pattern\").");
    }
}

// One Return takes a full path typed into the file name box after an earlier choice (which the
// dialog proposes), with the completer's popup open on what was typed.
TEST_F(OpenDialog, OneReturnTakesATypedFullPathWithThePopupOpen) {
    QFile other(folder.filePath(QStringLiteral("other.dbf")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    dialog.SetFileName(QFile::encodeName(folder.filePath(QStringLiteral("other.dbf"))).toStdString());
    const QString wanted = folder.filePath(QStringLiteral("paper.dbf"));
    bool stillOpen = false;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* fileDialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(fileDialog, nullptr);
        auto* edit = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = fileDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_TRUE(edit != nullptr && buttons != nullptr);
        fileDialog->activateWindow();
        QApplication::setActiveWindow(fileDialog);
        edit->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 1000));
        QTest::keyClicks(edit, wanted.left(wanted.size() - 3));  // "/tmp/.../paper." as typed
        QTest::keyClicks(edit, QStringLiteral("dbf"));
        EXPECT_TRUE(buttons->button(QDialogButtonBox::Open)->isEnabled());
        // The key goes where the X server sends it: to the popup when one is open.
        QWidget* target =
            QApplication::activePopupWidget() != nullptr ? QApplication::activePopupWidget() : edit;
        QTest::keyClick(target, Qt::Key_Return);
        QTest::qWait(50);
        stillOpen = fileDialog->isVisible();
        if (stillOpen) fileDialog->reject();
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_FALSE(stillOpen) << "one Return did not take the typed path";
    EXPECT_EQ(dialog.FileName(), QFile::encodeName(wanted).toStdString());
}

// A full path typed into the file name box after an earlier choice, which the dialog proposes
// and selects in its list, is what one Return opens, even when the keys reach the box before
// the dialog has the focus (as they are sent here) and with the completion popup open. A
// folder typed is entered, and a file clicked in the list after typing is the one taken.
TEST_F(OpenDialog, OneReturnTakesATypedFullPathWhateverTheDialogsState) {
    QFile other(folder.filePath(QStringLiteral("other.dbf")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    const QString wanted = folder.filePath(QStringLiteral("paper.dbf"));
    const QString sub = folder.filePath(QStringLiteral("sub"));
    dialog.SetFileName(QFile::encodeName(folder.filePath(QStringLiteral("other.dbf"))).toStdString());
    struct Seen {
        QString enteredFolder;
        bool stillOpen = false;
    };
    auto typeAndReturn = [&](Seen& seen, bool thenClickOther) {
        return [&seen, &wanted, &sub, this, thenClickOther](QWidget* modal) {
            auto* fileDialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(fileDialog, nullptr);
            auto* edit = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* buttons = fileDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            auto* list = fileDialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
            ASSERT_TRUE(edit != nullptr && buttons != nullptr && list != nullptr);
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) >= 3; }, 2000));
            edit->selectAll();
            QTest::keyClicks(edit, sub);
            QTest::keyClick(edit, Qt::Key_Return);
            seen.enteredFolder = fileDialog->directory().absolutePath();
            fileDialog->selectFile(folder.filePath(QStringLiteral("other.dbf")));
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) >= 3; }, 2000));
            edit->selectAll();
            QTest::keyClicks(edit, wanted);
            if (thenClickOther) {
                const QModelIndexList rows =
                    list->model()->match(list->model()->index(0, 0, list->rootIndex()), Qt::DisplayRole,
                                         QStringLiteral("other.dbf"));
                ASSERT_EQ(rows.size(), 1);
                const QModelIndex otherRow = rows.front();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(otherRow).center());
            }
            if (!thenClickOther) {
                EXPECT_EQ(edit->text().toStdString(), wanted.toStdString());
                EXPECT_TRUE(buttons->button(QDialogButtonBox::Open)->isEnabled());
            }
            edit->completer()->complete();
            QWidget* target = edit;
            if (edit->completer()->popup()->isVisible()) target = edit->completer()->popup();
            QTest::keyClick(target, Qt::Key_Return);
            QTest::qWait(50);
            seen.stillOpen = fileDialog->isVisible();
            if (seen.stillOpen) fileDialog->reject();
        };
    };
    Seen typed;
    {
        ModalAnswerer answerer(typeAndReturn(typed, false));
        EXPECT_TRUE(dialog.Execute());
    }
    EXPECT_EQ(typed.enteredFolder.toStdString(), sub.toStdString());
    EXPECT_FALSE(typed.stillOpen) << "one Return did not take the typed path";
    EXPECT_EQ(dialog.FileName(), QFile::encodeName(wanted).toStdString());

    Seen clicked;
    {
        ModalAnswerer answerer(typeAndReturn(clicked, true));
        EXPECT_TRUE(dialog.Execute());
    }
    EXPECT_EQ(dialog.FileName(),
              QFile::encodeName(folder.filePath(QStringLiteral("other.dbf"))).toStdString());
}

}  // namespace
