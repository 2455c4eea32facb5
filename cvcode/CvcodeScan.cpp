/*
 * Picks the widest scan path that the processor can run and sends conversions through it. Runs
 * tests each path, RunnablePaths lists those that pass, and ChosenPath takes the last; Functions
 * then turns a path into its two entry points. Convert and ConvertCounting look up their entry
 * point once and keep it, ConvertWith looks it up on every call, and ConvertReference goes
 * straight to the plain scan.
 */
#include "CvcodeScan.h"

#include "CharacterScan.h"
#include "ScanWindow.h"

#if CVSCAN_X86_PATHS
#include <cpuid.h>
#endif

namespace cvscan {
namespace {

// A path's two entry points: Convert's and ConvertCounting's.
struct PathFunctions {
    std::size_t (*convert)(CodeSet, std::uint8_t*, std::size_t, bool);
    std::size_t (*count)(CodeSet, std::uint8_t*, std::size_t, bool, cvconvert::Tally&);
};

PathFunctions Functions(ScanPath path) {
    switch (path) {
#if CVSCAN_X86_PATHS
        case ScanPath::SSE2:
            return {detail::ConvertSse2, detail::CountSse2};
        case ScanPath::AVX2:
            return {detail::ConvertAvx2, detail::CountAvx2};
        case ScanPath::AVX512:
            return {detail::ConvertAvx512, detail::CountAvx512};
#endif
        // Portable lands here, and so does a path that this build leaves out, so the caller gets
        // functions it can call either way.
        default:
            return {detail::ConvertPortable, detail::CountPortable};
    }
}

#if CVSCAN_X86_PATHS
// Whether the operating system keeps the AVX-512 state across context switches: XSAVE
// enabled (CPUID.1:ECX.OSXSAVE) and, in XCR0, the SSE and AVX state with the opmask registers
// and both halves of the ZMM state (bits 1, 2 and 5..7). A processor with AVX-512 under a
// system that does not save it must not run the path.
bool SavesZmmState() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // The OSXSAVE test must come before xgetbv, which raises an invalid-opcode fault when the bit
    // is clear.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0) return false;
    std::uint32_t low = 0, high = 0;
    // ECX = 0 selects XCR0; the bits tested below all lie in the low half, EAX.
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    constexpr std::uint32_t kZmmState = 0xE6;
    // Every bit of the mask must be set: a low half of 0x07 (no AVX-512 state) leaves 0x06 and
    // fails, 0xE7 leaves 0xE6 and passes.
    return (low & kZmmState) == kZmmState;
}
#endif

bool Runs(ScanPath path) {
    switch (path) {
        case ScanPath::Portable:
            return true;
#if CVSCAN_X86_PATHS
        case ScanPath::SSE2:
            return true;
        case ScanPath::AVX2:
            __builtin_cpu_init();  // in case this runs before the constructors that set it up
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                   __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
        case ScanPath::AVX512:
            // The AVX2 test comes first because this path needs those features too, and because it
            // runs __builtin_cpu_init before the feature tests that follow.
            return Runs(ScanPath::AVX2) && SavesZmmState() && __builtin_cpu_supports("avx512f") &&
                   __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
                   __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2");
#endif
        // A path that is not built in counts as not runnable, which keeps it out of RunnablePaths
        // and so out of ChosenPath.
        default:
            return false;
    }
}

template <CodeSet kSet>
std::size_t Reference(char* data, std::size_t n, bool final, cvconvert::Findings* findings) {
    return ConvertStretch<kSet>(reinterpret_cast<std::uint8_t*>(data), 0, n, final, findings);
}

}  // namespace

std::size_t Convert(CodeSet set, char* data, std::size_t n, bool final) {
    // Initialized on the first call, under the language's guard for concurrent callers; later
    // calls only jump through the pointer.
    static const auto path = Functions(ChosenPath()).convert;
    return path(set, reinterpret_cast<std::uint8_t*>(data), n, final);
}

std::size_t ConvertCounting(CodeSet set, char* data, std::size_t n, bool final, cvconvert::Tally& tally) {
    static const auto path = Functions(ChosenPath()).count;
    return path(set, reinterpret_cast<std::uint8_t*>(data), n, final, tally);
}

std::size_t ConvertReference(CodeSet set, char* data, std::size_t n, bool final,
                             cvconvert::Findings* findings) {
    switch (set) {
        case CodeSet::GB2312:
            return Reference<CodeSet::GB2312>(data, n, final, findings);
        case CodeSet::Big5:
            return Reference<CodeSet::Big5>(data, n, final, findings);
        case CodeSet::CP936:
            return Reference<CodeSet::CP936>(data, n, final, findings);
        case CodeSet::CP950:
            return Reference<CodeSet::CP950>(data, n, final, findings);
    }
    // Reached only by a value outside the four enumerators: no byte is converted.
    return 0;
}

std::vector<ScanPath> RunnablePaths() {
    std::vector<ScanPath> paths;
    // The order matters, since ChosenPath takes the last entry as the widest. Portable always
    // passes, so the list is never empty.
    for (ScanPath path : {ScanPath::Portable, ScanPath::SSE2, ScanPath::AVX2, ScanPath::AVX512})
        if (Runs(path)) paths.push_back(path);
    return paths;
}

ScanPath ChosenPath() {
    static const ScanPath chosen = RunnablePaths().back();
    return chosen;
}

const char* PathName(ScanPath path) {
    switch (path) {
        case ScanPath::Portable:
            return "portable";
        case ScanPath::SSE2:
            return "sse2";
        case ScanPath::AVX2:
            return "avx2";
        case ScanPath::AVX512:
            return "avx512";
    }
    return "?";
}

// Does not ask Runs: a path whose instructions the processor lacks would stop the program with an
// illegal instruction.
std::size_t ConvertWith(ScanPath path, CodeSet set, char* data, std::size_t n, bool final) {
    return Functions(path).convert(set, reinterpret_cast<std::uint8_t*>(data), n, final);
}

std::size_t ConvertWith(ScanPath path, CodeSet set, char* data, std::size_t n, bool final,
                        cvconvert::Tally& tally) {
    return Functions(path).count(set, reinterpret_cast<std::uint8_t*>(data), n, final, tally);
}

}  // namespace cvscan
