// cvconv: converts Chinese text between simplified and traditional characters, in UTF-8,
// GBK and Big5, and dBASE tables between GB2312 and Big5, with the conversion unit. A run,
// and the folder that holds each step of it:
//   options/  the command line, parsed once: what every mode shares, and one job a mode
//   text/     text mode: the inputs as one stream, or, when they are regular files, in parts
//             that threads convert side by side
//   table/    table mode: a table converted where it lies, its records in ranges on threads,
//             its memo file beside them; what both kinds of table run share (files,
//             refusals, the commit as one step, counts, summary)
//     memo/        the memo file read and written in windows that threads take side by side
//     transcoded/  s2t and t2s: a table written anew in another code set, its fields widened
//   run/      what both modes run on: the stream loop, the scheduler of ranges, the writing
//             of ranges in order, the converter that keeps an account
//   report/   the account of what the conversion met, joined range by range, and its words
//   io/       inputs, outputs replaced whole, the refusal to write an input, signals
// Exit status: 0 done, 1 a file could not be read or written (or --strict stopped), 2 bad
// usage; a reader that goes away ends the run by SIGPIPE. No exception leaves main: every
// failure is a message on standard error and an exit status.
#include "EngineNotices.h"
#include "io/SignalCleanup.h"
#include "io/Errors.h"
#include "options/Options.h"
#include "table/TableMode.h"
#include "table/transcoded/TranscodedTableMode.h"
#include "text/TextMode.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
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

// Parses the command line and runs what it asks for.
int RunCommandLine(int argc, char** argv) {
    const auto command = ParseCommandLine(argc, argv);
    if (const InfoRequest* info = std::get_if<InfoRequest>(&command))
        return PrintToStandardOutput(*info == InfoRequest::Help ? HelpText() : "cvconv " CVCONV_VERSION "\n");
    const Options& options = std::get<Options>(command);
    if (const TableJob* table = std::get_if<TableJob>(&options.job)) {
        if (const Transcoding* how = std::get_if<Transcoding>(&options.conversion))
            RunTranscodedTableMode(options, *how, *table);
        else
            RunTableMode(options, std::get<PairConversion>(options.conversion), *table);
    } else {
        RunTextMode(options, std::get<TextJob>(options.job));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A closed pipe is a write error (EPIPE) first, so that the run unwinds and removes its
    // temporaries before it ends for it.
    std::signal(SIGPIPE, SIG_IGN);
    InstallSignalCleanup();
    // What the engine tells of its own accord (an interrupted commit of a table's files that
    // it finished or rolled back before opening the table) goes out as cvconv's other words.
    SetEngineNoticeHandler(
        [](const AnsiString& message) { std::fprintf(stderr, "cvconv: %s\n", message.c_str()); });
    try {
        return RunCommandLine(argc, argv);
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
