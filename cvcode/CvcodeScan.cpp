#include "CvcodeScan.h"

#include "CharacterScan.h"
#include "ScanWindow.h"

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
#endif
        default:
            return {detail::ConvertPortable, detail::CountPortable};
    }
}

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
#endif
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
    return 0;
}

std::vector<ScanPath> RunnablePaths() {
    std::vector<ScanPath> paths;
    for (ScanPath path : {ScanPath::Portable, ScanPath::SSE2, ScanPath::AVX2})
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
    }
    return "?";
}

std::size_t ConvertWith(ScanPath path, CodeSet set, char* data, std::size_t n, bool final) {
    return Functions(path).convert(set, reinterpret_cast<std::uint8_t*>(data), n, final);
}

std::size_t ConvertWith(ScanPath path, CodeSet set, char* data, std::size_t n, bool final,
                        cvconvert::Tally& tally) {
    return Functions(path).count(set, reinterpret_cast<std::uint8_t*>(data), n, final, tally);
}

}  // namespace cvscan
