// Text written in a code page, and read back, for tests that state their text readably in
// UTF-8 ("简转繁") and need it as the bytes a code page has for it. Through ICU's converters
// ("windows-936", "windows-950"), independent of the conversion tables under test.
#pragma once

#include <string>

namespace testsupport {

// The bytes of the UTF-8 text `utf8` in `codePage`. Fails the running test, naming both,
// when the code page has no converter or a character of the text has no bytes there.
std::string InCodePage(const char* codePage, const std::string& utf8);
// The UTF-8 text of the bytes `bytes` of `codePage`; "" (and the test failed) when they
// cannot be read.
std::string Utf8Of(const char* codePage, const std::string& bytes);

}  // namespace testsupport
