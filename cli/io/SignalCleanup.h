// Removes cvconv's temporary files when a signal ends the process, so that an interrupted
// run leaves nothing of its own behind. Handles SIGINT, SIGTERM, SIGHUP and SIGQUIT, each only
// when the process did not start with it ignored (under nohup, SIGHUP stays ignored); the
// signal then ends the process as it would have. The handler is async-signal-safe; the
// registry may be used from any thread.
#pragma once

#include "AnsiString.h"

#include <csignal>

// Installs the handlers; call once at start.
void InstallSignalCleanup();

// Registers `path` for removal on a signal and returns its slot. Raises Exception when the
// path is too long to register or every slot is taken.
int RegisterTemporary(const AnsiString& path);
// The temporary in `slot` is gone or final: a signal no longer removes it.
void ReleaseTemporary(int slot);

// Holds off the signals above in the calling thread while it lives, so that a run of steps
// that must not be cut between (renaming several files into place) completes; a signal that
// arrives meanwhile is delivered when it goes. Other threads must not be running.
class SignalHold {
public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

private:
    sigset_t old_;
};
