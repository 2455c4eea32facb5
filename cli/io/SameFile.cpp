#include "io/SameFile.h"

#include "io/InputFile.h"
#include "options/Options.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool StatOf(const AnsiString& name, struct stat& st) {
    return name == "-" ? fstat(STDIN_FILENO, &st) == 0 : stat(name.c_str(), &st) == 0;
}

}  // namespace

void RefuseOutputAmongInputs(const std::optional<AnsiString>& output, const std::vector<AnsiString>& inputs) {
    struct stat out {};
    const bool haveOutput = output ? stat(output->c_str(), &out) == 0 : fstat(STDOUT_FILENO, &out) == 0;
    if (!haveOutput || !S_ISREG(out.st_mode)) return;
    for (const AnsiString& input : inputs) {
        struct stat in {};
        if (StatOf(input, in) && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
            throw UsageError(InputName(input) + ": input file is output file", false);
    }
}
