/*
 * Converts whole strings through an iconv descriptor and reports whether all of the input was
 * taken.
 */
#include "Iconv.h"

namespace testsupport {

bool Iconv::Convert(const std::string& in, std::string& out) const {
    if (!ok()) return false;
    std::string copy = in;
    out.assign(in.size() * 4 + 8, '\0');
    char* inp = copy.data();
    char* outp = out.data();
    std::size_t inLeft = copy.size(), outLeft = out.size();
    // Puts the descriptor back in its initial state, so that an earlier string, perhaps stopped
    // halfway, does not affect this one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    const bool whole =
        iconv(cd_, &inp, &inLeft, &outp, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
    // outLeft is the unused tail; after a failure, out keeps what was converted before the stop.
    out.resize(out.size() - outLeft);
    return whole;
}

std::string Iconv::operator()(const std::string& in) const {
    std::string out;
    return Convert(in, out) ? out : std::string();
}

bool IconvWhole(const char* to, const char* from, const std::string& in, std::string& out) {
    return Iconv(to, from).Convert(in, out);
}

}  // namespace testsupport
