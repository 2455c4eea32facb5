/*
 * Looks up the output's identity once, then compares each input's with it and throws at the first
 * match.
 */
#include "io/SameFile.h"

#include "io/InputFile.h"
#include "io/Errors.h"

#include <sys/stat.h>
#include <unistd.h>

void RefuseOutputAmongInputs(const std::optional<AnsiString>& output, const std::vector<AnsiString>& inputs) {
    struct stat out {};
    const bool haveOutput = output ? stat(output->c_str(), &out) == 0 : fstat(STDOUT_FILENO, &out) == 0;
    // An output that cannot be looked at, such as one not made yet, or that is no regular file
    // ends the check here.
    if (!haveOutput || !S_ISREG(out.st_mode)) return;
    for (const AnsiString& input : inputs) {
        struct stat in {};
        if (StatInput(input, in) && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
            throw UsageError(InputName(input) + ": input file is output file", false);
    }
}
