// TForm1's construction from its stored layout, its published table, and the unit's globals
// with their initialisation and finalisation.
#include "Unit1.h"

#include "Exception.h"
#include "LayoutClasses.h"
#include "LayoutReader.h"

#include <QFile>

#include <string>

TForm1* Form1 = nullptr;
AnsiString TableBaseName;

namespace {

// The layout compiled in as a Qt resource, read once. The first call also registers the
// one class of the program's own that the layout names, the conversion component.
const std::string& storedLayout() {
    static const std::string text = [] {
        LayoutClasses().Register<TCvCode>("TCvCode");
        QFile file(QStringLiteral(":/mainwindow/Unit1.layout"));
        if (!file.open(QIODevice::ReadOnly)) {
            throw Exception(
                "TForm1: the stored layout :/mainwindow/Unit1.layout is missing "
                "from the program.");
        }
        return file.readAll().toStdString();
    }();
    return text;
}

}  // namespace

const TPublishedTable& TForm1Published() {
    static const TPublishedTable table = TPublished<TForm1>("TForm1")
                                             .Field("DataMain", &TForm1::DataMain)
                                             .Field("TableMain", &TForm1::TableMain)
                                             .Field("QueryPaper", &TForm1::QueryPaper)
                                             .Field("OpenDialog1", &TForm1::OpenDialog1)
                                             .Field("Button1", &TForm1::Button1)
                                             .Field("DBGrid1", &TForm1::DBGrid1)
                                             .Field("Button2", &TForm1::Button2)
                                             .Field("DBNavigator1", &TForm1::DBNavigator1)
                                             .Field("Database1", &TForm1::Database1)
                                             .Field("CvCode1", &TForm1::CvCode1)
                                             .Field("Label1", &TForm1::Label1)
                                             .Field("Button3", &TForm1::Button3)
                                             .Field("Edit1", &TForm1::Edit1)
                                             .Field("Button4", &TForm1::Button4)
                                             .Field("Label2", &TForm1::Label2)
                                             .Handler("Button1Click", &TForm1::Button1Click)
                                             .Handler("Button2Click", &TForm1::Button2Click)
                                             .Handler("Button3Click", &TForm1::Button3Click)
                                             .Handler("Button4Click", &TForm1::Button4Click);
    return table;
}

TForm1::TForm1(TComponent* Owner) : TForm(Owner) { ReadLayout(*this, storedLayout(), TForm1Published()); }

TForm1::~TForm1() {
    if (Form1 == this) Form1 = nullptr;  // the run has ended: no main window any more
}

// ---- the unit's initialisation and finalisation ----

namespace {

int unitNesting = 0;

}  // namespace

void InitializeUnit1() {
    if (unitNesting-- != 0) return;
    TableBaseName = AnsiString();
}

void FinalizeUnit1() {
    if (++unitNesting != 0) return;
    AnsiString().swap(TableBaseName);  // releases the string's storage too
}

namespace {

// Runs the unit's initialisation before main and its finalisation after main returns, with
// the globals above, which are defined earlier in this file and so constructed before it
// and destroyed after it.
struct Unit1Lifetime {
    Unit1Lifetime() { InitializeUnit1(); }
    ~Unit1Lifetime() { FinalizeUnit1(); }
    Unit1Lifetime(const Unit1Lifetime&) = delete;
    Unit1Lifetime& operator=(const Unit1Lifetime&) = delete;
};

const Unit1Lifetime unit1Lifetime;

}  // namespace
