/*
 * Drives a data-bound grid and a navigator, mostly with simulated clicks and keys, against a dBASE
 * table in a temporary folder, and checks that table, grid and navigator agree. The fixture shows
 * a form whose navigator is tied to a data source from the start, while the table stays closed and
 * unattached and the grid has no source until open() runs or a test attaches them. Changes in the
 * table travel through the data source to the button states, cells and row markers; user input
 * travels back to the table. A test that wants other records rewrites the file before calling
 * open().
 */
#include "DBGrid.h"
#include "DBNavigator.h"
#include "DataSource.h"
#include "EventLoop.h"
#include "Field.h"
#include "Form.h"
#include "ModalAnswers.h"
#include "Table.h"
#include "TableFixtures.h"
#include "TempDir.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Row = std::function<std::vector<std::string>(std::uint32_t)>;

// A dBASE III table of `fields` at `path`; `row(i)` gives record i's values.
void writeDbf(const std::string& path, const std::vector<testsupport::TFieldSpec>& fields,
              std::uint32_t records, const Row& row) {
    testsupport::WriteTable(path, fields, records, [&](std::uint32_t r, testsupport::TRecord& record) {
        // A row with fewer values than `fields` throws from at(); surplus values are ignored.
        const std::vector<std::string> values = row(r);
        for (std::size_t i = 0; i < fields.size(); ++i) record.Set(i, values.at(i));
    });
}

class DataControls : public testing::Test {
protected:
    void SetUp() override {
        path = folder.File("paper.dbf");
        // Records are numbered from 0 here, so r = 0 gives "N1" and "text 1", and r = 2 gives "N3"
        // and "text 3". The tests rely on these values to tell which record is current.
        writeTable(3, [](std::uint32_t r) {
            const std::string number = std::to_string(r + 1);
            return std::vector<std::string>{std::string("N").append(number),
                                            std::string("text ").append(number)};
        });
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 696, 480);
        table = new TTable(form.get());
        // The name matters: it is the prefix of the error message that
        // AFailedEditIsShownAndCancelled compares in full.
        table->SetName("TableMain");
        table->SetTableName(path);
        source = new TDataSource(form.get());
        source->SetName("DataMain");
        grid = new TDBGrid(form.get());
        grid->SetName("DBGrid1");
        grid->SetParent(form.get());
        grid->SetBounds(20, 65, 397, 248);
        navigator = new TDBNavigator(form.get());
        navigator->SetName("DBNavigator1");
        navigator->SetParent(form.get());
        navigator->SetBounds(96, 336, 240, 25);
        // Only the navigator is attached here. The source has no data set yet and the grid has no
        // source, so tests can check both controls in their empty state first.
        navigator->SetDataSource(source);
        form->Show();
        // Clicks and geometry checks need a window that is really on screen. A fatal failure in
        // SetUp makes the test framework skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget(), kPatienceMs));
    }

    // Replaces the file at `path` but keeps the two fields of 8 and 12 characters. Call it while
    // the table is closed, before open().
    void writeTable(std::uint32_t records, const Row& row) {
        writeDbf(path, {{"NAME", 'C', 8}, {"LWTM", 'C', 12}}, records, row);
    }

    // Opens the table before attaching it, so the source receives a data set that is already
    // active and the grid then finds fields and records at once.
    void open() {
        table->Open();
        source->SetDataSet(table);
        grid->SetDataSource(source);
    }

    // The enabled buttons, bit (1 << button).
    unsigned enabledButtons() const {
        // Bit i stands for the button whose enumerator has the value i, the same numbering bit()
        // uses below, so the result compares directly with the masks. With only the first two
        // buttons enabled it is 0b11, or 3.
        unsigned bits = 0;
        for (int i = 0; i < kNavigateButtonCount; ++i) {
            if (navigator->Button(static_cast<TNavigateBtn>(i))->isEnabled()) bits |= 1u << i;
        }
        return bits;
    }

    // Clicks the real widget instead of calling a method of the navigator, so the enabled state
    // counts: a disabled button ignores the click.
    void press(TNavigateBtn button) { QTest::mouseClick(navigator->Button(button), Qt::LeftButton); }

    // `row` is a row of the grid's model, not a record number. On a long table the two differ: the
    // last row can show record 200000.
    QString cell(int row, int column) const {
        return grid->View()->model()->index(row, column).data().toString();
    }
    // The vertical header's text: a triangle for the current record, "I" while it is being edited,
    // and empty for a row that is not current.
    QString marker(int row) const { return grid->View()->model()->headerData(row, Qt::Vertical).toString(); }

    // Members are destroyed in reverse order, so the form and the table it owns go before the
    // folder that holds the table's file. Keep `folder` ahead of `form`.
    testsupport::TTempDir folder;
    std::string path;
    std::unique_ptr<TForm> form;
    // These components were created with the form as owner, so the fixture does not delete them.
    TTable* table = nullptr;
    TDataSource* source = nullptr;
    TDBGrid* grid = nullptr;
    TDBNavigator* navigator = nullptr;
};

// The masks follow the button order: kMoveUp is bits 0 and 1 (3), kMoveDown bits 2 and 3 (12).
// Insert and Delete are in both kBrowse and kEditing; Edit and Refresh give way to Post and Cancel
// during an edit.
constexpr unsigned bit(TNavigateBtn b) { return 1u << static_cast<unsigned>(b); }
constexpr unsigned kMoveUp = bit(TNavigateBtn::nbFirst) | bit(TNavigateBtn::nbPrior);
constexpr unsigned kMoveDown = bit(TNavigateBtn::nbNext) | bit(TNavigateBtn::nbLast);
constexpr unsigned kBrowse = bit(TNavigateBtn::nbInsert) | bit(TNavigateBtn::nbDelete) |
                             bit(TNavigateBtn::nbEdit) | bit(TNavigateBtn::nbRefresh);
constexpr unsigned kEditing = bit(TNavigateBtn::nbInsert) | bit(TNavigateBtn::nbDelete) |
                              bit(TNavigateBtn::nbPost) | bit(TNavigateBtn::nbCancel);

TEST_F(DataControls, NavigatorButtonsAreEnabledAsTheDataSetAllows) {
    EXPECT_EQ(enabledButtons(), 0u);  // a data source without a data set
    source->SetDataSet(table);
    EXPECT_EQ(enabledButtons(), 0u);  // a closed data set

    struct Step {
        const char* what;
        std::function<void()> act;
        unsigned enabled;
    };
    // The steps build on each other: each starts from the record and state the one before left.
    // "edit", for instance, expects only kMoveUp beside kEditing because "last" put the table on
    // its final record. Reordering or inserting a step changes the masks of those after it.
    const Step steps[] = {
        {"open, on the first record", [&] { table->Open(); }, kMoveDown | kBrowse},
        {"next", [&] { press(TNavigateBtn::nbNext); }, kMoveUp | kMoveDown | kBrowse},
        {"last", [&] { press(TNavigateBtn::nbLast); }, kMoveUp | kBrowse},
        {"edit", [&] { press(TNavigateBtn::nbEdit); }, kMoveUp | kEditing},
        {"cancel", [&] { press(TNavigateBtn::nbCancel); }, kMoveUp | kBrowse},
        {"first", [&] { press(TNavigateBtn::nbFirst); }, kMoveDown | kBrowse},
        // A new record stands at neither end; after the insert the data set is on its
        // first record again but has not met the start (Bof false), as the platform has it.
        {"insert", [&] { press(TNavigateBtn::nbInsert); }, kMoveUp | kMoveDown | kEditing},
        {"cancel the insert", [&] { press(TNavigateBtn::nbCancel); }, kMoveUp | kMoveDown | kBrowse},
        {"close", [&] { table->Close(); }, 0u},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(enabledButtons(), step.enabled) << step.what;
    }
    EXPECT_EQ(navigator->Button(TNavigateBtn::nbDelete)->toolTip(), QStringLiteral("Delete record"));
}

TEST_F(DataControls, NavigatorHasTenButtonsInARowWithHints) {
    const char* hints[] = {"First record",  "Prior record", "Next record", "Last record", "Insert record",
                           "Delete record", "Edit record",  "Post edit",   "Cancel edit", "Refresh data"};
    for (int i = 0; i < kNavigateButtonCount; ++i) {
        QToolButton* button = navigator->Button(static_cast<TNavigateBtn>(i));
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(hints[i]));
        // The navigator is 240 wide, so ten buttons get 24 each.
        EXPECT_EQ(button->geometry(), QRect(24 * i, 0, 24, 25)) << hints[i];
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
    // Bits 0 to 3 keep the four moving buttons. They share the full width again, 240 / 4 = 60
    // each, which puts the last one at 3 * 60 = 180.
    navigator->SetVisibleButtons(0b1111);
    EXPECT_EQ(navigator->Button(TNavigateBtn::nbLast)->geometry(), QRect(180, 0, 60, 25));
    EXPECT_FALSE(navigator->Button(TNavigateBtn::nbInsert)->isVisible());
}

TEST_F(DataControls, GridDrawsCellsAndTitlesInTheirFonts) {
    // The grid stops following the form's font before it gets its own. A negative height is a
    // character height in pixels, so -11 reads back as 11; the titles keep a separate size.
    grid->SetParentFont(false);
    grid->Font().SetHeight(-11);
    grid->TitleFont().SetHeight(-10);
    EXPECT_EQ(grid->View()->font().pixelSize(), 11);
    EXPECT_EQ(grid->View()->horizontalHeader()->font().pixelSize(), 10);
}

TEST_F(DataControls, DeleteAsksFirst) {
    open();
    press(TNavigateBtn::nbNext);
    {
        // The answerer must exist before the click, because the question is already answered when
        // press() returns. The braces end this one before the next takes over with a different
        // answer.
        ModalBoxes boxes(QMessageBox::Cancel);
        press(TNavigateBtn::nbDelete);
        ASSERT_EQ(boxes.Answered().size(), 1u);
        EXPECT_EQ(boxes.Answered()[0].text, QStringLiteral("Delete record?"));
    }
    EXPECT_EQ(table->FieldByName("NAME")->AsString(), "N2");  // still there
    {
        ModalBoxes boxes(QMessageBox::Ok);
        press(TNavigateBtn::nbDelete);
        ASSERT_EQ(boxes.Answered().size(), 1u);
    }
    // Deleting the second record leaves the table on the one that followed it. The walk below then
    // shows that the deleted record is skipped.
    EXPECT_EQ(table->FieldByName("NAME")->AsString(), "N3");
    table->First();
    std::vector<AnsiString> names;
    for (; !table->Eof(); table->Next()) names.push_back(table->FieldByName("NAME")->AsString());
    EXPECT_EQ(names, (std::vector<AnsiString>{"N1", "N3"}));
}

TEST_F(DataControls, GridShowsAColumnPerFieldAndMarksTheCurrentRecord) {
    EXPECT_EQ(grid->View()->model()->columnCount(), 0);  // no data source: empty
    open();
    QAbstractItemModel* model = grid->View()->model();
    ASSERT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("NAME"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("LWTM"));
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(cell(0, 0), QStringLiteral("N1"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("text 3"));
    EXPECT_EQ(marker(0), QString::fromUtf16(u"\u25B6"));
    EXPECT_EQ(marker(1), QString());

    // The link is tested in both directions: a key in the grid moves the table, and Last() on the
    // table moves the grid's marker.
    QTest::keyClick(grid->View(), Qt::Key_Down);
    EXPECT_EQ(table->FieldByName("NAME")->AsString(), "N2");
    EXPECT_EQ(marker(1), QString::fromUtf16(u"\u25B6"));
    EXPECT_EQ(grid->View()->currentIndex().row(), 1);
    table->Last();
    EXPECT_EQ(marker(2), QString::fromUtf16(u"\u25B6"));
    table->Close();
    // The model object outlives the closing of the table and merely becomes empty, so the pointer
    // taken earlier is still usable.
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(DataControls, ACellEditedInPlaceIsPosted) {
    open();
    QTableView* view = grid->View();
    const QModelIndex target = view->model()->index(1, 1);
    view->setFocus();
    view->setCurrentIndex(target);
    view->edit(target);
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("text 2"));
    editor->setText(QStringLiteral("changed"));
    // No box is expected. Having the answerer in place keeps an unexpected error box from blocking
    // the test and lets it be counted.
    const ModalBoxes boxes;
    QTest::keyClick(editor, Qt::Key_Return);  // the delegate commits from the loop
    ProcessPostedEvents();
    EXPECT_EQ(table->FieldByName("LWTM")->AsString(), "changed");
    EXPECT_TRUE(boxes.Answered().empty());

    // The grid began this edit itself, so it also posts it, and the table is back in browse state
    // on the same record.
    EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(table->RecNo(), 2);
    EXPECT_EQ(cell(1, 1), QStringLiteral("changed"));

    // A second table opened on the same file shows that the value was written, not just held in
    // the first table's buffer. One Next() takes it from record 1 to record 2.
    TTable reader(nullptr);
    reader.SetTableName(path);
    reader.Open();
    reader.Next();
    EXPECT_EQ(reader.FieldByName("LWTM")->AsString(), "changed");  // in the file
}

TEST_F(DataControls, AClickOnARowMakesItsRecordCurrent) {
    open();
    QTableView* view = grid->View();
    const QRect cellRect = view->visualRect(view->model()->index(2, 0));
    // visualRect() gives viewport coordinates, so the click must go to the viewport and not to the
    // view around it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cellRect.center());
    EXPECT_EQ(table->FieldByName("NAME")->AsString(), "N3");
    EXPECT_EQ(marker(2), QString::fromUtf16(u"\u25B6"));
}

// An edit the user began with the navigator is kept until Post, as the platform does.
TEST_F(DataControls, ACellEditedWhileTheNavigatorEditsWaitsForPost) {
    open();
    press(TNavigateBtn::nbEdit);
    QAbstractItemModel* model = grid->View()->model();
    EXPECT_EQ(marker(0), QStringLiteral("I"));
    // Sets the value through the model, without a cell editor. Since the table is already in edit
    // state, the grid leaves the posting to the navigator.
    ASSERT_TRUE(model->setData(model->index(0, 1), QStringLiteral("pending")));
    EXPECT_EQ(table->State(), TDataSetState::dsEdit);
    EXPECT_EQ(cell(0, 1), QStringLiteral("pending"));
    press(TNavigateBtn::nbPost);
    EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(table->FieldByName("LWTM")->AsString(), "pending");
}

TEST_F(DataControls, BothFollowTheDataSourceWhenItsDataSetChangesOrGoes) {
    open();
    const std::string other = folder.File("other.dbf");
    writeDbf(other, {{"ONLY", 'C', 4}}, 1, [](std::uint32_t) { return std::vector<std::string>{"x"}; });
    auto* second = new TTable(form.get());
    second->SetTableName(other);
    second->Open();
    // Swapping the data set behind the same source must rebuild the columns: two become one.
    source->SetDataSet(second);
    QAbstractItemModel* model = grid->View()->model();
    ASSERT_EQ(model->columnCount(), 1);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ONLY"));
    // Freshly opened on its one record: Bof, while Eof waits for a move that meets the end.
    EXPECT_EQ(enabledButtons(), kMoveDown | kBrowse);
    press(TNavigateBtn::nbNext);  // meets the end: Eof, and the move cleared Bof
    EXPECT_EQ(enabledButtons(), kMoveUp | kBrowse);
    delete source;  // the controls are told and let go
    source = nullptr;
    EXPECT_EQ(grid->DataSource(), nullptr);
    EXPECT_EQ(navigator->DataSource(), nullptr);
    EXPECT_EQ(model->columnCount(), 0);
    EXPECT_EQ(enabledButtons(), 0u);
}

TEST_F(DataControls, AFailedEditIsShownAndCancelled) {
    open();
    const ModalBoxes boxes;
    QAbstractItemModel* model = grid->View()->model();
    // The text is 21 bytes and NAME holds 8, so the assignment fails. The edit the grid had begun
    // is cancelled, which leaves the table browsing with "N1" intact.
    EXPECT_FALSE(model->setData(model->index(0, 0), QStringLiteral("far too long for NAME")));
    ProcessPostedEvents();  // the error box is queued for the loop
    ASSERT_EQ(boxes.Answered().size(), 1u);
    EXPECT_EQ(boxes.Answered()[0].text,
              QStringLiteral("TableMain: Field 'NAME': the value is 21 bytes, the field holds 8."));
    EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(table->FieldByName("NAME")->AsString(), "N1");
}

// The grid reads the rows it shows and no more: a long table opens with a model of a
// screenful of rows, and the scroll bar stands for the place in the file.
TEST_F(DataControls, GridOnALongTableHoldsOnlyTheVisibleRows) {
    constexpr std::uint32_t kRecords = 200000;
    writeTable(kRecords, [](std::uint32_t r) {
        return std::vector<std::string>{std::to_string(r + 1), "row"};
    });
    open();
    QTableView* view = grid->View();
    const int rows = view->model()->rowCount();
    // Row height depends on the font in use, so the test sets bounds instead of an exact count for
    // a grid 248 pixels high.
    EXPECT_GE(rows, 5);
    EXPECT_LE(rows, 20);
    auto* scroll = grid->Widget()->findChild<QScrollBar*>();
    ASSERT_NE(scroll, nullptr);
    // The scroll bar counts from 0 and records from 1, so its value is RecNo - 1 and its maximum
    // 199999.
    EXPECT_EQ(scroll->maximum(), static_cast<int>(kRecords) - 1);
    EXPECT_EQ(scroll->value(), 0);

    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(table->RecNo(), static_cast<int>(kRecords));
    EXPECT_EQ(view->model()->rowCount(), rows);
    // The model keeps its row count and slides along the file, so the last record lands in the
    // last row.
    EXPECT_EQ(marker(rows - 1), QString::fromUtf16(u"\u25B6"));
    EXPECT_EQ(cell(rows - 1, 0), QString::number(kRecords));
    EXPECT_EQ(scroll->value(), static_cast<int>(kRecords) - 1);

    // Position 99999 is record 100000 by the same offset.
    scroll->setSliderPosition(99999);  // dragging the slider to the middle
    EXPECT_EQ(table->RecNo(), 100000);
    EXPECT_EQ(table->FieldByName("NAME")->AsString(), "100000");
}

}  // namespace
