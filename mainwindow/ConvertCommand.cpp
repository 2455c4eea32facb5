// The record conversion command of the main window: "簡轉繁". It reads the field LWTM of the
// current record of the data set that the mode label names, shows it as read in Label1 and
// its Big5 conversion in Edit1. It catches nothing: on a data set without the field (a
// closed one has none) the field lookup fails and both texts stay as they were.
#include "Unit1.h"

void TForm1::Button3Click(TObject* /*Sender*/) {
    TDataSet* const dataSet =
        Label2->Caption() == "Query" ? static_cast<TDataSet*>(QueryPaper) : static_cast<TDataSet*>(TableMain);
    const AnsiString text = dataSet->FieldByName("LWTM")->AsString();
    Label1->SetCaption(text);
    Edit1->SetText(CvCode1->GBtoBIG5(text));
}
