#include "CommandsWindow.h"

#include "Application.h"
#include "DataSet.h"
#include "Field.h"
#include "Process.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace {

QString Native(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// Runs one of the fixture scripts beside this file with Debian's Python, which has the dBASE
// modules; returns its standard output. Fails the test when it does not succeed.
QByteArray RunScript(const char* script, const std::vector<std::string>& arguments) {
    return QByteArray::fromStdString(
        testsupport::RunPythonScript(std::string(COMMANDS_TEST_DIR "/") + script, arguments));
}

}  // namespace

std::string Hex(const AnsiString& bytes) {
    std::string out;
    char pair[4];
    for (unsigned char c : bytes) {
        std::snprintf(pair, sizeof pair, out.empty() ? "%02X" : " %02X", c);
        out += pair;
    }
    return out;
}

void CommandsWindow::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("alias")));
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("other")));
    const QString config = dir_.filePath(QStringLiteral("aliases.ini"));
    QFile ini(config);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[dBASE Files]\nPATH=" + QFile::encodeName(dir_.filePath(QStringLiteral("alias"))) + "\n");
    ini.close();
    qputenv("DBENGINE_CONFIG", QFile::encodeName(config));

    // The state of a freshly started program: no file chosen yet.
    TableBaseName = AnsiString();
    boxes_ = std::make_unique<ModalBoxes>();
    form = new TForm1(Application);
    form->Show();
    QApplication::processEvents();
}

void CommandsWindow::TearDown() {
    delete form;
    form = nullptr;
    QApplication::processEvents();
    if (boxes_) {
        const auto& boxes = boxes_->Answered();
        for (std::size_t i = errorsTaken_; i < boxes.size(); ++i) {
            ADD_FAILURE() << "an error box that the test did not expect: " << boxes[i].text.toStdString();
        }
    }
    boxes_.reset();
    qunsetenv("DBENGINE_CONFIG");
}

std::string CommandsWindow::InAlias(const std::string& name) const {
    return QFile::encodeName(dir_.filePath(QStringLiteral("alias/") + Native(name))).toStdString();
}

std::string CommandsWindow::Outside(const std::string& name) const {
    return QFile::encodeName(dir_.filePath(QStringLiteral("other/") + Native(name))).toStdString();
}

void CommandsWindow::MakeTable(const std::string& path, const std::vector<AnsiString>& lwtm) {
    std::vector<std::string> arguments{path};
    for (const AnsiString& value : lwtm)
        arguments.push_back(QByteArray::fromStdString(value).toHex().toStdString());
    RunScript("make_table.py", arguments);
}

std::vector<std::pair<int, AnsiString>> CommandsWindow::ReadTable(const std::string& path) {
    std::vector<std::pair<int, AnsiString>> records;
    const QByteArray out = RunScript("read_table.py", {path});
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty()) continue;
        const QList<QByteArray> parts = line.split('\t');
        records.emplace_back(parts.value(0).toInt(), QByteArray::fromHex(parts.value(1)).toStdString());
    }
    return records;
}

void CommandsWindow::Press(TButton* button) {
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    QTest::qWait(10);  // error boxes queued for the message loop open and are answered
}

void CommandsWindow::WithDialog(const std::function<void(QFileDialog*)>& answer) {
    bool answered = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (answered || dialog == nullptr || !dialog->isVisible()) return;
        answered = true;
        dialogFolder = dialog->directory().absolutePath();
        dialogFilters = dialog->nameFilters();
        answer(dialog);
        // An answer that failed half-way must not leave the test waiting on the dialog.
        QTimer::singleShot(3000, dialog, [dialog] {
            if (!dialog->isVisible()) return;
            ADD_FAILURE() << "the file dialog stayed open after it was answered";
            dialog->reject();
        });
    });
    timer.start(5);
    Press(form->Button1);
    EXPECT_TRUE(answered) << "\"Open DBF file\" opened no file dialog";
}

namespace {

// Types `text` into the dialog's file name box with the focus in it, as a person types (the
// dialog then drops the file it proposed, the one chosen last, from its selection), and
// presses Enter.
void TypeIntoFileNameBox(QFileDialog* dialog, const QString& text) {
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    dialog->activateWindow();
    QApplication::setActiveWindow(dialog);
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 1000));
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
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        const QString wanted = Native(name);
        QModelIndex item;
        // The dialog lists a folder's files in the background.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QModelIndex root = list->rootIndex();
                for (int row = 0; row < list->model()->rowCount(root); ++row) {
                    const QModelIndex index = list->model()->index(row, 0, root);
                    if (index.data().toString() == wanted) {
                        item = index;
                        return true;
                    }
                }
                return false;
            },
            5000))
            << "the dialog does not list " << name;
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
    const auto& boxes = boxes_->Answered();
    for (; errorsTaken_ < boxes.size(); ++errorsTaken_)
        texts.push_back(boxes[errorsTaken_].text.toStdString());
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
    QTest::qWait(10);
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
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (auto* e : view->viewport()->findChildren<QLineEdit*>()) {
                if (e->isVisible()) editor = e;
            }
            return editor != nullptr;
        },
        1000))
        << "no cell editor opened in the grid";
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
    QTest::qWait(10);
}
