// Named points of a run at which a test build of cvconv (cvconv_probe, see cli/probe/) may
// stop the process, so that a test can change a file at that very point and let the run go
// on. The shipped program sets no handler, and a point without one does nothing. The points:
//   "input-opened"  a regular input file opened and its length taken
//   "table-lock"    table mode, right before the table's lock is taken and its count read
// Set the handler once at start, before any thread runs.
#pragma once

#include <functional>

using ProbeHandler = std::function<void(const char* point)>;

// Sets the handler that every later point calls.
void SetProbeHandler(ProbeHandler handler);

// Calls the handler, if one is set, with `point`.
void ProbePoint(const char* point);
