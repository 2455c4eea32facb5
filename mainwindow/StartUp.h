// The start-up routine of the program: initialise the application object, have it create
// the main form, run its message loop. An Exception that escapes any of these is shown in
// the application's error box; anything else thrown is replaced by an Exception with an
// empty message and shown the same way. It returns 0 on every path. A template over the
// main form's class so that tests can run the same routine on forms that fail.
#pragma once

#include "Application.h"
#include "Exception.h"

template <class TMainForm>
int StartUp(TMainForm*& mainForm) {
    try {
        Application->Initialize();
        Application->CreateForm(mainForm);
        Application->Run();
    } catch (const Exception& e) {
        Application->ShowException(e);
    } catch (...) {
        Application->ShowException(Exception(""));
    }
    return 0;
}
