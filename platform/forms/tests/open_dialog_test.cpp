#include "EventLoop.h"
#include "Exception.h"
#include "FileDialogAnswers.h"
#include "Files.h"
#include "ModalAnswers.h"
#include "OpenDialog.h"
#include "TempDir.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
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
        testsupport::WriteFile(dir.File("paper.dbf"), "");
        dialog.SetName("OpenDialog1");
        dialog.SetInitialDir(dir.Path() + "/");
        dialog.SetFilter("DBF File(*.dbf)|*.dbf");
    }
    // The path of `name` in the folder, as the dialog gives it.
    QString InFolder(const QString& name) const { return folder + u'/' + name; }

    testsupport::TTempDir dir;
    const QString folder = QFile::decodeName(QByteArray::fromStdString(dir.Path()));
    TOpenDialog dialog{nullptr};
    SeenDialog seen;
};

TEST_F(OpenDialog, StartsInTheInitialFolderAndGivesTheChosenFilesFullPath) {
    ModalAnswerer answerer(typeAndOpen(QStringLiteral("paper.dbf"), seen));
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(answerer.Count(), 1);
    EXPECT_EQ(seen.directory, folder);
    EXPECT_EQ(seen.filters, QStringList{QStringLiteral("DBF File(*.dbf) (*.dbf)")});
    EXPECT_EQ(dialog.FileName(), QFile::encodeName(InFolder(QStringLiteral("paper.dbf"))).toStdString());
}

TEST_F(OpenDialog, TakesANameOfNoFileAndAddsNoExtension) {
    ModalAnswerer answerer(typeAndOpen(QStringLiteral("missing"), seen));
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), QFile::encodeName(InFolder(QStringLiteral("missing"))).toStdString());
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
    testsupport::WriteFile(dir.File("other.dbf"), "");
    dialog.SetFileName(QFile::encodeName(InFolder(QStringLiteral("other.dbf"))).toStdString());
    const QString wanted = InFolder(QStringLiteral("paper.dbf"));
    bool stillOpen = false;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* fileDialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(fileDialog, nullptr);
        QLineEdit* edit = FocusFileNameBox(fileDialog);
        auto* buttons = fileDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_TRUE(edit != nullptr && buttons != nullptr);
        QTest::keyClicks(edit, wanted.left(wanted.size() - 3));  // "/tmp/.../paper." as typed
        QTest::keyClicks(edit, QStringLiteral("dbf"));
        EXPECT_TRUE(buttons->button(QDialogButtonBox::Open)->isEnabled());
        // The key goes where the X server sends it: to the popup when one is open.
        QWidget* target =
            QApplication::activePopupWidget() != nullptr ? QApplication::activePopupWidget() : edit;
        QTest::keyClick(target, Qt::Key_Return);
        stillOpen = !WaitInLoopUntil([&] { return !fileDialog->isVisible(); });
        if (stillOpen) fileDialog->reject();
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_FALSE(stillOpen) << "one Return did not take the typed path";
    EXPECT_EQ(dialog.FileName(), QFile::encodeName(wanted).toStdString());
}

// The dialog writes its proposal into the file name box again, which drops the box's selection,
// when the list of its folder comes in while it is shown and not yet active: on a loaded
// machine, or with a window manager slow to hand it the focus. The proposal stays selected all
// the same, and what a person types replaces it.
TEST_F(OpenDialog, TheProposalStaysSelectedForTypingOverUntilThePersonActs) {
    testsupport::WriteFile(dir.File("other.dbf"), "");
    const QString proposed = InFolder(QStringLiteral("other.dbf"));
    dialog.SetFileName(QFile::encodeName(proposed).toStdString());
    const QString wanted = InFolder(QStringLiteral("paper.dbf"));
    QString before;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* fileDialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(fileDialog, nullptr);
        auto* box = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(box, nullptr);
        QApplication::setActiveWindow(nullptr);
        ASSERT_TRUE(WaitInLoopUntil([&] { return !box->hasFocus(); }));
        fileDialog->selectFile(proposed);  // what the list coming in does
        before = box->selectedText();
        QLineEdit* edit = FocusFileNameBox(fileDialog);
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, wanted);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(before.toStdString(), "other.dbf");
    EXPECT_EQ(dialog.FileName(), QFile::encodeName(wanted).toStdString());
}

// Keys reach the file name box through its completion list while that shows. When the dialog
// loses the activation meanwhile (on a loaded machine, as the list's grab of the keyboard
// comes and goes), the dialog takes the box for unfocused, follows its list and writes the
// name it selects there over what is being typed, and Return no longer opens it. The keys
// give the box the focus back, and what was typed is what is opened.
TEST_F(OpenDialog, KeysThroughTheCompletionListKeepTheBoxFocusedAndTheirText) {
    const QString wanted = InFolder(QStringLiteral("paper.dbf"));
    QString typed;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* fileDialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(fileDialog, nullptr);
        QLineEdit* edit = FocusFileNameBox(fileDialog);
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, folder + QStringLiteral("/pa"));
        edit->completer()->complete();
        QWidget* list = edit->completer()->popup();
        ASSERT_TRUE(WaitInLoopUntil([&] { return list->isVisible(); }));
        edit->clearFocus();  // as the dialog's losing the activation takes it
        ASSERT_FALSE(edit->hasFocus());
        QTest::keyClicks(list, QStringLiteral("per.dbf"));
        typed = edit->text();
        QTest::keyClick(list->isVisible() ? list : static_cast<QWidget*>(edit), Qt::Key_Return);
        if (!WaitInLoopUntil([&] { return !fileDialog->isVisible(); })) fileDialog->reject();
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(typed.toStdString(), wanted.toStdString());
    EXPECT_EQ(dialog.FileName(), QFile::encodeName(wanted).toStdString());
}

// A full path typed into the file name box after an earlier choice, which the dialog proposes
// and selects in its list, is what one Return opens, even when the keys reach the box before
// the dialog has the focus (as they are sent here) and with the completion popup open. A
// folder typed is entered, and a file clicked in the list after typing is the one taken.
TEST_F(OpenDialog, OneReturnTakesATypedFullPathWhateverTheDialogsState) {
    testsupport::WriteFile(dir.File("other.dbf"), "");
    dir.Folder("sub");
    const QString wanted = InFolder(QStringLiteral("paper.dbf"));
    const QString sub = InFolder(QStringLiteral("sub"));
    dialog.SetFileName(QFile::encodeName(InFolder(QStringLiteral("other.dbf"))).toStdString());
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
            const auto listed = [&] {  // the dialog lists its folder in the background
                for (const char* name : {"paper.dbf", "other.dbf", "sub"})
                    if (!ListedItem(fileDialog, QString::fromLatin1(name)).isValid()) return false;
                return true;
            };
            ASSERT_TRUE(listed());
            edit->selectAll();
            QTest::keyClicks(edit, sub);
            QTest::keyClick(edit, Qt::Key_Return);
            seen.enteredFolder = fileDialog->directory().absolutePath();
            fileDialog->selectFile(InFolder(QStringLiteral("other.dbf")));
            ASSERT_TRUE(listed());
            edit->selectAll();
            QTest::keyClicks(edit, wanted);
            if (thenClickOther) {
                const QModelIndex otherRow = ListedItem(fileDialog, QStringLiteral("other.dbf"));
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
            seen.stillOpen = !WaitInLoopUntil([&] { return !fileDialog->isVisible(); });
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
    EXPECT_EQ(dialog.FileName(), QFile::encodeName(InFolder(QStringLiteral("other.dbf"))).toStdString());
}

}  // namespace
