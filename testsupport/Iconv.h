// iconv(3) for tests that hold our conversions against glibc's: one converter between two
// code sets, reused for many strings, and one conversion of a string on its own. Not
// thread-safe: one Iconv a thread.
#pragma once

#include <iconv.h>

#include <string>

namespace testsupport {

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // Whether iconv knows both code sets.
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // `in` converted whole into `out`; false when iconv cannot convert all of it.
    bool Convert(const std::string& in, std::string& out) const;
    // `in` converted whole, or "" when it cannot be.
    std::string operator()(const std::string& in) const;

private:
    iconv_t cd_;
};

// `in` converted whole from `from` to `to` into `out`; false when it cannot be.
bool IconvWhole(const char* to, const char* from, const std::string& in, std::string& out);

}  // namespace testsupport
