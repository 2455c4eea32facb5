// cvconv: converts Chinese text between GB2312 and Big5 with the conversion unit. Exit
// status: 0 done, 1 a file could not be read or written, 2 bad usage. No exception leaves
// main: every failure is a message on standard error and an exit status.
#include "options/Options.h"
#include "io/SignalCleanup.h"
#include "io/SystemError.h"
#include "table/TableMode.h"
#include "text/TextMode.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>

#ifndef CVCONV_VERSION
#define CVCONV_VERSION "unknown"
#endif

namespace {

// Prints --help or --version to standard output; raises Exception when it cannot.
int PrintToStandardOutput(const char* text) {
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) FailWithErrno("standard output", errno);
    return 0;
}

// Ends the run as `cat` ends when its reader goes away: by SIGPIPE, quietly, which shells
// report as status 141; where the signal cannot end the process (blocked), with that status.
int EndForClosedPipe() {
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
    return 128 + SIGPIPE;
}

int Run(int argc, char** argv) {
    const auto command = ParseCommandLine(argc, argv);
    if (const InfoRequest* info = std::get_if<InfoRequest>(&command))
        return PrintToStandardOutput(*info == InfoRequest::Help ? HelpText() : "cvconv " CVCONV_VERSION "\n");
    const Options& options = std::get<Options>(command);
    if (const TableJob* table = std::get_if<TableJob>(&options.job))
        RunTableMode(options, *table);
    else
        RunTextMode(options, std::get<TextJob>(options.job));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A closed pipe is a write error (EPIPE) first, so that the run unwinds and removes its
    // temporaries before it ends for it.
    std::signal(SIGPIPE, SIG_IGN);
    InstallSignalCleanup();
    try {
        return Run(argc, argv);
    } catch (const BrokenPipe&) {
        return EndForClosedPipe();
    } catch (const UsageError& e) {
        std::fprintf(stderr, "cvconv: %s\n%s", e.what(),
                     e.SuggestHelp() ? "Try 'cvconv --help' for more information.\n" : "");
        return 2;
    } catch (const Exception& e) {
        std::fprintf(stderr, "cvconv: %s\n", e.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "cvconv: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cvconv: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "cvconv: an unexpected error stopped the conversion\n");
    }
    return 1;
}
