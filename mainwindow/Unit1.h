// Unit1: the main window of the program. TForm1 is built from its stored layout
// (Unit1.layout, compiled in), which creates every component below, owned by the form, and
// binds the fields and the buttons' OnClick events by name through the form's published
// table. Form1 is the one instance, set by the start-up routine; TableBaseName is the base
// name of the .dbf file chosen last. Texts are bytes in the system code page. UI thread only.
#pragma once

#include "AnsiString.h"
#include "Button.h"
#include "Cvcode.h"
#include "DBGrid.h"
#include "DBNavigator.h"
#include "DataSource.h"
#include "Database.h"
#include "Edit.h"
#include "Form.h"
#include "Label.h"
#include "OpenDialog.h"
#include "Published.h"
#include "Query.h"
#include "Table.h"

class TForm1 : public TForm {
public:  // published: the layout sets these fields and binds these handlers by name
    TDataSource* DataMain = nullptr;
    TTable* TableMain = nullptr;
    TQuery* QueryPaper = nullptr;
    TOpenDialog* OpenDialog1 = nullptr;
    TButton* Button1 = nullptr;
    TDBGrid* DBGrid1 = nullptr;
    TButton* Button2 = nullptr;
    TDBNavigator* DBNavigator1 = nullptr;
    TDatabase* Database1 = nullptr;
    TCvCode* CvCode1 = nullptr;
    TLabel* Label1 = nullptr;
    TButton* Button3 = nullptr;
    TEdit* Edit1 = nullptr;
    TButton* Button4 = nullptr;
    TLabel* Label2 = nullptr;
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button4Click(TObject* Sender);

public:
    // Builds the window and all of its components from the stored layout, owned by
    // `Owner`. Raises Exception ("Layout of TForm1: ...") when the layout does not match.
    explicit TForm1(TComponent* Owner);
    ~TForm1() override;
};

// The published table of TForm1: its 15 component fields and 4 handlers, in declaration
// order, by name.
const TPublishedTable& TForm1Published();

// The one main window; null until the start-up routine has created it, and again once it is
// destroyed (when the run ends).
extern TForm1* Form1;

// The base name (no folder, no extension) of the .dbf file chosen last; empty until a file
// has been chosen. Set up by the unit's initialisation, before any window exists, and
// released by its finalisation.
extern AnsiString TableBaseName;

// The unit's initialisation and finalisation, run before main and after it. They nest: a
// count that starts at 0 goes down with each initialisation and up with each finalisation;
// only the initialisation that finds it at 0 sets TableBaseName to the empty string, and
// only the finalisation that brings it from -1 back to 0 releases TableBaseName.
void InitializeUnit1();
void FinalizeUnit1();
