#include "text/ForeignInputs.h"

#include "Exception.h"
#include "io/Errors.h"
#include "run/ForeignText.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Raises UsageError naming `name` when data[0..n) looks like UTF-8 text; `cut` when the input
// goes on after it.
void RefuseIfForeign(const AnsiString& name, const char* data, std::size_t n, bool cut,
                     cvscan::Direction direction) {
    ForeignTextCheck check(cvscan::CodePageOf(direction));
    check.Add(data, n, cut);
    if (check.LooksLikeUtf8()) throw UsageError(name + ": " + ForeignTextMessage(direction), false);
}

// Whether `fd` has bytes (or its end) to read at once.
bool ReadyNow(int fd) {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int n = poll(&p, 1, 0);
        if (n >= 0) return n > 0;
        if (errno != EINTR) return false;  // then the next read says what is wrong
    }
}

}  // namespace

void RefuseForeignRegularInputs(const std::vector<AnsiString>& names, cvscan::Direction direction) {
    std::string sample(kForeignTextSample + 1, '\0');  // one byte more tells a cut from the end
    for (const AnsiString& name : names) {
        struct stat st {};
        if (!StatInput(name, st) || !S_ISREG(st.st_mode)) continue;
        const int fd = name == "-" ? STDIN_FILENO : open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        const off_t at = name == "-" ? lseek(fd, 0, SEEK_CUR) : 0;
        std::size_t got = 0;
        while (at >= 0 && got < sample.size()) {
            const ssize_t n =
                pread(fd, sample.data() + got, sample.size() - got, at + static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (fd != STDIN_FILENO) close(fd);
        const bool cut = got > kForeignTextSample;
        RefuseIfForeign(InputName(name), sample.data(), cut ? kForeignTextSample : got, cut, direction);
    }
}

std::string ReadCheckedBeginning(InputFile& in, cvscan::Direction direction, bool& ended) {
    std::string beginning(kForeignTextSample, '\0');
    std::size_t got = 0;
    ended = false;
    do {
        const std::size_t n = in.Read(beginning.data() + got, beginning.size() - got);
        ended = n == 0;
        got += n;
    } while (!ended && got < beginning.size() && ReadyNow(in.Descriptor()));
    beginning.resize(got);
    RefuseIfForeign(in.Name(), beginning.data(), got, !ended, direction);
    return beginning;
}
