/*
 * Keeps a fixed table of temporary paths that the signal handler can read without a lock or an
 * allocation. Registering claims a slot, copies the path and only then marks the slot in use; the
 * handler unlinks the paths in use and raises the same signal again. SignalHold blocks those
 * signals in the calling thread, then puts back the mask it found.
 */
#include "io/SignalCleanup.h"

#include "Exception.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int kSlots = 8;
constexpr std::size_t kPathMax = 4096;

// A slot is free, being written, or in use; the handler reads a path only while it is in use.
enum SlotState { kFree, kWriting, kInUse };
char pendingPath[kSlots][kPathMax];
std::atomic<int> slotState[kSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RemovePendingAndDie(int signal) {
    for (int i = 0; i < kSlots; ++i)
        if (slotState[i].load() == kInUse) unlink(pendingPath[i]);
    // This signal is blocked while its handler runs, so the raised one takes effect as the handler
    // returns, by then with the default action.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(signal, &dfl, nullptr);
    raise(signal);
}

}  // namespace

void InstallSignalCleanup() {
    for (int s : kSignals) {
        struct sigaction old {};
        if (sigaction(s, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction act {};
        act.sa_handler = RemovePendingAndDie;
        sigemptyset(&act.sa_mask);
        for (int other : kSignals) sigaddset(&act.sa_mask, other);
        sigaction(s, &act, nullptr);
    }
}

int RegisterTemporary(const AnsiString& path) {
    if (path.size() >= kPathMax) throw Exception(path + ": the name is too long for a temporary file");
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        // The exchange lets only one thread claim a free slot; a failed one overwrites expected,
        // hence its reset on each turn.
        if (!slotState[i].compare_exchange_strong(expected, kWriting)) continue;
        std::memcpy(pendingPath[i], path.c_str(), path.size() + 1);
        slotState[i].store(kInUse);
        return i;
    }
    throw Exception(path + ": too many temporary files at once");
}

void ReleaseTemporary(int slot) { slotState[slot].store(kFree); }

SignalHold::SignalHold() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
}

SignalHold::~SignalHold() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
