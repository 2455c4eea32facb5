/*
 * Converts test text between UTF-8 and a code page: both public functions make the same ICU call
 * with the two encodings swapped, and a failed conversion is reported to the running test.
 */
#include "CodePageBytes.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

namespace testsupport {

namespace {

// `text` from the code page `from` to `to`, through ICU; "" on failure, with the test failed.
std::string Converted(const char* to, const char* from, const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    // Four bytes for each input byte plus 16 is the capacity ICU may fill, so 3 input bytes get
    // 28.
    std::string out(text.size() * 4 + 16, '\0');
    const int32_t n = ucnv_convert(to, from, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                   static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        ADD_FAILURE() << "cannot convert '" << text << "' from " << from << " to " << to << ": "
                      << u_errorName(status);
        return {};
    }
    // n counts the converted bytes alone, so this cuts off the unused padding.
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace

std::string InCodePage(const char* codePage, const std::string& utf8) {
    return Converted(codePage, "UTF-8", utf8);
}

std::string Utf8Of(const char* codePage, const std::string& bytes) {
    return Converted("UTF-8", codePage, bytes);
}

}  // namespace testsupport
