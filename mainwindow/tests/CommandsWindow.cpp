#include "CommandsWindow.h"

#include "Application.h"
#include "DataSet.h"
#include "EventLoop.h"
#include "Field.h"
#include "FileDialogAnswers.h"
#include "Python.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

QString Native(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

}  // namespace

void CommandsWindow::SetUp() {
    aliases_.emplace(dir_.File("aliases.ini"),
                     testsupport::TAliasFile::TAliases{{"dBASE Files", dir_.Folder("alias")}});
    dir_.Folder("other");

    // The state of a freshly started program: no file chosen yet.
    TableBaseName = AnsiString();
    boxes_ = std::make_unique<ModalBoxes>();
    form = new TForm1(Application);
    form->Show();
    ProcessPostedEvents();
}

void CommandsWindow::TearDown() {
    delete form;
    form = nullptr;
    ProcessPostedEvents();
    for (const ModalBoxes::Box& box : boxes_->Take())
        ADD_FAILURE() << "an error box that the test did not expect: " << box.text.toStdString();
    boxes_.reset();
    aliases_.reset();
}

std::string CommandsWindow::InAlias(const std::string& name) const { return dir_.File("alias/" + name); }

std::string CommandsWindow::Outside(const std::string& name) const { return dir_.File("other/" + name); }

void CommandsWindow::MakeTable(const std::string& path, const std::vector<AnsiString>& lwtm) {
    std::vector<std::vector<std::string>> records;
    for (const AnsiString& value : lwtm) records.push_back({std::to_string(records.size() + 1), value});
    // Code page 437 maps every byte to a character and back: the bytes are stored as given.
    testsupport::WriteWithPythonDbf(path, "ID N(6,0); LWTM C(254)", "db3", "cp437", records);
}

std::vector<std::pair<int, AnsiString>> CommandsWindow::ReadTable(const std::string& path) {
    std::vector<std::pair<int, AnsiString>> records;
    for (const std::vector<std::string>& record : testsupport::ReadWithPython(path).records)
        records.emplace_back(std::stoi(record.at(0)), record.at(1));
    return records;
}

void CommandsWindow::Press(TButton* button) {
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    ProcessPostedEvents();  // error boxes queued for the event loop open and are answered
}

void CommandsWindow::WithDialog(const std::function<void(QFileDialog*)>& answer) {
    bool answered = false;
    boxes_->AnswerOthersWith([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr) {
            ADD_FAILURE() << "a window that is no file dialog opened";
            modal->close();
            return;
        }
        answered = true;
        dialogFolder = dialog->directory().absolutePath();
        dialogFilters = dialog->nameFilters();
        answer(dialog);
        // An answer that failed half-way must not leave the test waiting on the dialog.
        if (!WaitInLoopUntil([dialog] { return !dialog->isVisible(); })) {
            ADD_FAILURE() << "the file dialog stayed open after it was answered";
            dialog->reject();
        }
    });
    Press(form->Button1);
    boxes_->AnswerOthersWith({});
    EXPECT_TRUE(answered) << "\"Open DBF file\" opened no file dialog";
}

namespace {

// Types `text` into the dialog's file name box with the focus in it, as a person types (the
// dialog then drops the file it proposed, the one chosen last, from its selection), and
// presses Enter.
void TypeIntoFileNameBox(QFileDialog* dialog, const QString& text) {
    QLineEdit* edit = FocusFileNameBox(dialog);
    ASSERT_NE(edit, nullptr);
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

}  // namespace

void CommandsWindow::Choose(const std::string& path) {
    WithDialog([&](QFileDialog* dialog) { TypeIntoFileNameBox(dialog, Native(path)); });
}

void CommandsWindow::ChooseInList(const std::string& folder, const std::string& name) {
    WithDialog([&](QFileDialog* dialog) {
        TypeIntoFileNameBox(dialog, Native(folder));  // Enter on a folder opens it
        auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        const QModelIndex item = ListedItem(dialog, Native(name));
        ASSERT_TRUE(item.isValid());
        list->scrollTo(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        QPushButton* open = buttons->button(QDialogButtonBox::Open);
        ASSERT_NE(open, nullptr);
        QTest::mouseClick(open, Qt::LeftButton);
    });
}

void CommandsWindow::CancelDialog() {
    WithDialog([](QFileDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
}

std::vector<std::string> CommandsWindow::TakeBoxes() {
    std::vector<std::string> texts;
    for (const ModalBoxes::Box& box : boxes_->Take()) texts.push_back(box.text.toStdString());
    return texts;
}

AnsiString CommandsWindow::CurrentLwtm(TDataSet* dataSet) { return dataSet->FieldByName("LWTM")->AsString(); }

int CommandsWindow::GridRows() const { return form->DBGrid1->View()->model()->rowCount(); }

int CommandsWindow::GridColumns() const { return form->DBGrid1->View()->model()->columnCount(); }

bool CommandsWindow::NavigatorAllDisabled() const {
    for (int b = 0; b < kNavigateButtonCount; ++b) {
        if (form->DBNavigator1->Button(static_cast<TNavigateBtn>(b))->isEnabled()) return false;
    }
    return true;
}

bool CommandsWindow::NavigatorEnabled(TNavigateBtn button) const {
    return form->DBNavigator1->Button(button)->isEnabled();
}

void CommandsWindow::PressNavigator(TNavigateBtn button) {
    QTest::mouseClick(form->DBNavigator1->Button(button), Qt::LeftButton);
    ProcessPostedEvents();
}

void CommandsWindow::TypeIntoGrid(const std::string& field, const QString& text) {
    QTableView* view = form->DBGrid1->View();
    TDataSet* dataSet = form->DataMain->DataSet();
    ASSERT_NE(dataSet, nullptr);
    const int column = dataSet->FieldByName(field)->Index();
    // The grid's rows are the data set's window of records around the current one.
    const QModelIndex cell = view->model()->index(dataSet->ActiveRecord(), column);
    ASSERT_TRUE(cell.isValid());
    view->scrollTo(cell);
    const QPoint at = view->visualRect(cell).center();
    QApplication::setActiveWindow(form->Widget());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QPointer<QLineEdit> editor;
    ASSERT_TRUE(WaitInLoopUntil([&] {
        for (auto* e : view->viewport()->findChildren<QLineEdit*>()) {
            if (e->isVisible()) editor = e;
        }
        return editor != nullptr;
    })) << "no cell editor opened in the grid";
    editor->setFocus();
    editor->selectAll();
    bool ascii = true;
    for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        QTest::keyClicks(editor, text);
    } else {
        editor->insert(text);  // what an input method commits: the keys do not spell it
    }
    QTest::keyClick(editor, Qt::Key_Return);
    // The item delegate commits the edit and closes the editor from the event loop; an error
    // box that the commit queues opens after that.
    ASSERT_TRUE(WaitInLoopUntil([&] { return editor.isNull() || !editor->isVisible(); }))
        << "the cell editor stayed open after Return";
    ProcessPostedEvents();
}
