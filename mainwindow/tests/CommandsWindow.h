// Test support for the command tests: a fresh main window on fixture tables, driven the way a
// person drives it. Buttons are pressed with the mouse; the file dialog of "Open DBF file" is
// answered while it is open by typing a path into its file name box and pressing Enter (or
// by cancelling it); error boxes are answered and recorded.
//
// Each test gets its own temporary folder with two subfolders: alias/, the folder of the
// engine alias "dBASE Files" (through an aliases.ini named by DBENGINE_CONFIG), and other/,
// outside it. Fixture tables are written with Debian's python3-dbf and read back with
// python3-dbfread, independent of the program's own engine. Bytes are in the system code page
// the tests run in.
#pragma once

#include "AnsiString.h"
#include "Environment.h"
#include "Hex.h"
#include "ModalAnswers.h"
#include "TempDir.h"
#include "Unit1.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QFileDialog;
class TDataSet;

using testsupport::Hex;

class CommandsWindow : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The path of `name` in the alias folder, or in the folder outside it.
    std::string InAlias(const std::string& name) const;
    std::string Outside(const std::string& name) const;

    // Writes a table at `path` with fields ID N(6,0) and LWTM C(254): record n gets ID n and
    // the n-th value as its LWTM bytes. No values: a table without records.
    static void MakeTable(const std::string& path, const std::vector<AnsiString>& lwtm);
    // The records of the table file at `path` that are not deleted, as python3-dbfread reads
    // them: ID and LWTM (trailing blanks dropped), in file order.
    static std::vector<std::pair<int, AnsiString>> ReadTable(const std::string& path);

    // Clicks the button with the mouse and returns when its command has run and what it
    // posted to the event loop too (answering any error box it opened).
    void Press(TButton* button);
    // Presses "Open DBF file" and chooses `path` in the dialog: typed into its file name box,
    // then Enter. Fails the test when no dialog opened.
    void Choose(const std::string& path);
    // Presses "Open DBF file" and chooses the file `name` of `folder` in the dialog: the folder
    // typed into the file name box, then the file clicked in the list and "Open" pressed. For
    // names that cannot be typed into the box (it takes double quotes for separators).
    void ChooseInList(const std::string& folder, const std::string& name);
    // Presses "Open DBF file" and cancels the dialog.
    void CancelDialog();
    // What the last dialog showed when it opened: its folder and its file type filters.
    QString dialogFolder;
    QStringList dialogFilters;

    // The texts of the message boxes (errors, confirmations) answered since the last call.
    std::vector<std::string> TakeBoxes();

    // The LWTM bytes of the current record of `dataSet`, read directly from the data set.
    static AnsiString CurrentLwtm(TDataSet* dataSet);
    // What the grid shows: its number of rows and columns.
    int GridRows() const;
    int GridColumns() const;
    // True when every navigator button is disabled; and whether one is enabled.
    bool NavigatorAllDisabled() const;
    bool NavigatorEnabled(TNavigateBtn button) const;
    void PressNavigator(TNavigateBtn button);
    // Types `text` into the grid cell of the current record in column `field`, the way a
    // person does: double-click the cell, replace its text, press Enter.
    void TypeIntoGrid(const std::string& field, const QString& text);

    TForm1* form = nullptr;

private:
    // Opens the dialog with the button and lets `answer` deal with it while it is open.
    void WithDialog(const std::function<void(QFileDialog*)>& answer);

    testsupport::TTempDir dir_;
    std::optional<testsupport::TAliasFile> aliases_;
    std::unique_ptr<ModalBoxes> boxes_;
};
