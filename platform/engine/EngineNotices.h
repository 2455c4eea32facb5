// What the engine has to tell the user that is no error: that it finished or rolled back an
// interrupted commit of a table's files before opening the table. The program decides how it
// is shown (cvconv on standard error, the window in a message box); until it says, a notice
// is written to standard error as one line. Messages name the file as the file system does
// (UTF-8). Safe to use from any thread; the handler runs on the thread that raised the notice.
#pragma once

#include "AnsiString.h"

#include <functional>

using TEngineNoticeHandler = std::function<void(const AnsiString& message)>;

// Sends every later notice to `handler`; an empty handler brings back the standard error line.
// Returns the handler that was set before.
TEngineNoticeHandler SetEngineNoticeHandler(TEngineNoticeHandler handler);

// Raises a notice: hands `message` to the handler.
void EngineNotice(const AnsiString& message);
