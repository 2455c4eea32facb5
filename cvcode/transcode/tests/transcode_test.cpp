#include "Transcoder.h"

#include <gtest/gtest.h>

#include <string>

namespace cvconvert {
namespace {

std::string Convert(Variant variant, bool chars, const std::string& text, TextCode from = TextCode::Utf8,
                    TextCode to = TextCode::Utf8) {
    auto t = MakeTranscoder(variant, chars, from, to);
    std::string out(t->OutputBound(text.size()), '\0');
    const auto done = t->Convert(text.data(), text.size(), true, out.data(), nullptr);
    EXPECT_EQ(done.read, text.size());
    out.resize(done.written);
    return out;
}

TEST(Transcoder, Examples) {
    for (bool chars : {false, true}) {
        EXPECT_EQ(Convert(Variant::S2T, chars, "朱镕基总理"), "朱鎔基總理");
        EXPECT_EQ(Convert(Variant::S2T, chars, "陶喆"), "陶喆");
        EXPECT_EQ(Convert(Variant::S2T, chars, "堃哥来了"), "堃哥來了");
    }
    EXPECT_EQ(Convert(Variant::S2T, false, "头发"), "頭髮");
    EXPECT_EQ(Convert(Variant::S2T, false, "面向对象"), "面向對象");
    EXPECT_EQ(Convert(Variant::S2T, false, "\xEF\xBB\xBFhello, world\n"), "\xEF\xBB\xBFhello, world\n");
}

}  // namespace
}  // namespace cvconvert
