// The browsing commands of the main window: "Open DBF file", "Query" and "Table". Each runs
// its steps in order and catches nothing: a platform call that fails ends the command there,
// with the steps before it done, and the message loop shows the error.
#include "Unit1.h"

#include "Application.h"
#include "FileNames.h"

namespace {

// `name` as an SQL delimited identifier: between double quotes, each double quote inside it
// doubled, so that no character of the name is read as SQL.
AnsiString DelimitedIdentifier(const AnsiString& name) {
    AnsiString quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

}  // namespace

// "Open DBF file": the chosen file becomes the table's name, its base name TableBaseName and
// the window caption. Nothing is opened; a cancelled dialog changes nothing.
void TForm1::Button1Click(TObject* /*Sender*/) {
    OpenDialog1->SetInitialDir(ExtractFilePath(Application->ExeName()));
    OpenDialog1->SetFilter("DBF File(*.dbf)|*.dbf");
    if (!OpenDialog1->Execute()) return;
    if (TableMain->Active()) TableMain->Close();  // the name of an open table cannot change
    TableMain->SetTableName(OpenDialog1->FileName());
    TableBaseName = ExtractFileName(TableMain->TableName());
    TableBaseName = ChangeFileExt(TableBaseName, "");
    SetCaption(TableBaseName);
}

// "Query": runs anew the one statement that selects the whole table named TableBaseName in
// the database of QueryPaper, and shows its result.
void TForm1::Button2Click(TObject* /*Sender*/) {
    QueryPaper->Close();
    QueryPaper->SQL().Clear();
    QueryPaper->SQL().Add("SELECT * FROM " + DelimitedIdentifier(TableBaseName));
    QueryPaper->Open();
    DataMain->SetDataSet(QueryPaper);
    DBGrid1->SetDataSource(DataMain);
    Label2->SetCaption("Query");
}

// "Table": opens the chosen file (an open table stays as it is, on its current record) and
// shows it.
void TForm1::Button4Click(TObject* /*Sender*/) {
    TableMain->Open();
    DataMain->SetDataSet(TableMain);
    DBGrid1->SetDataSource(DataMain);
    Label2->SetCaption("Table");
}
