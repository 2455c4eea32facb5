// The test hooks of cvconv_probe (the shipped cvconv knows nothing of them), off unless the
// environment asks for them: CVCONV_PROBE holds items separated by commas,
//   stop-at=POINT        the process stops itself (SIGSTOP) at each probe point POINT
//                        ("input-opened", "table-lock"; see io/ProbePoint.h), so that a test
//                        that waits for it to stop may change a file there and let it go on;
//   commit-trace-fd=N    before each step of a table's commit, "CALL STEP FILE\n" is written
//                        to the open descriptor N (CALL counts the steps from 0: "4 KeepOld 0");
//   commit-kill-at=N     the process kills itself (SIGKILL) before the commit's step N, as a
//                        kill or a power cut would end it there;
//   commit-fail-at=N     the commit's step N fails as if its system call had (EPERM: a
//                        rename refused), so that the commit rolls back.
// A value it does not know ends the program with status 2 before it does anything. The hooks
// are set when the program starts, before main.
#include "io/ProbePoint.h"
#include "table/TableOutputs.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>

namespace {

[[noreturn]] void Refuse(const std::string& item) {
    std::fprintf(stderr,
                 "cvconv_probe: CVCONV_PROBE: '%s' is none of stop-at=POINT, commit-trace-fd=N, "
                 "commit-kill-at=N, commit-fail-at=N\n",
                 item.c_str());
    std::_Exit(2);
}

int Number(const std::string& item, const std::string& value) {
    char* end = nullptr;
    const long n = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || n < 0 || n > 1 << 20) Refuse(item);
    return static_cast<int>(n);
}

void WriteAll(int fd, const std::string& line) {
    for (std::size_t put = 0; put < line.size();) {
        const ssize_t n = write(fd, line.data() + put, line.size() - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the test stopped listening: the run goes on as it would
        put += static_cast<std::size_t>(n);
    }
}

struct Probe {
    std::set<std::string> stopAt;
    std::optional<int> traceFd, killAt, failAt;
    int calls = 0;

    Probe() {
        const char* hooks = std::getenv("CVCONV_PROBE");
        if (hooks == nullptr) return;
        std::string rest = hooks;
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string item = rest.substr(0, comma);
            rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
            const std::size_t eq = item.find('=');
            if (eq == std::string::npos) Refuse(item);
            const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
            if (key == "stop-at" && !value.empty())
                stopAt.insert(value);
            else if (key == "commit-trace-fd")
                traceFd = Number(item, value);
            else if (key == "commit-kill-at")
                killAt = Number(item, value);
            else if (key == "commit-fail-at")
                failAt = Number(item, value);
            else
                Refuse(item);
        }
        if (!stopAt.empty())
            SetProbeHandler([this](const char* point) {
                if (stopAt.count(point) != 0) raise(SIGSTOP);
            });
        if (traceFd || killAt || failAt)
            SetCommitHookForProbe([this](TCommitStep step, std::size_t file) { return Step(step, file); });
    }

    int Step(TCommitStep step, std::size_t file) {
        const int call = calls++;
        if (traceFd)
            WriteAll(*traceFd,
                     std::to_string(call) + ' ' + CommitStepName(step) + ' ' + std::to_string(file) + '\n');
        if (killAt == call) raise(SIGKILL);
        return failAt == call ? EPERM : 0;
    }
};

Probe probe;

}  // namespace
