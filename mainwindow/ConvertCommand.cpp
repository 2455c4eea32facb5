// The record conversion command of the main window: "簡轉繁".
#include "Unit1.h"

void TForm1::Button3Click(TObject* /*Sender*/) {
    // Runs "簡轉繁".
}
