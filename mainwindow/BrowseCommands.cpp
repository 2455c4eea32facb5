// The browsing commands of the main window: "Open DBF file", "Query" and "Table".
#include "Unit1.h"

void TForm1::Button1Click(TObject* /*Sender*/) {
    // Runs "Open DBF file".
}

void TForm1::Button2Click(TObject* /*Sender*/) {
    // Runs "Query".
}

void TForm1::Button4Click(TObject* /*Sender*/) {
    // Runs "Table".
}
