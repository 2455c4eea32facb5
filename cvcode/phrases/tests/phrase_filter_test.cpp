// The run filter and the first pass against what they stand for: the filter holds every word
// that can make a split write a run otherwise than its characters' own forms (it may answer
// "held" falsely, never "not held"); and the converter, which splits only the runs that its
// first pass keeps, writes every text of listed words as the reference does that splits every
// run, by every path of the processor, whole and in pieces, in both directions, across the
// stretches of the first pass and past a stretch without a byte that ends every run.
#include "PhraseConverter.h"
#include "StretchPass.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using cvscan::Direction;

struct ListedWord {
    std::string bytes;  // in the list's code set
    bool flagged;       // a phrase form, or a pair beside which the context may choose
};

// The words of two characters and more of a word list (lines "WORD FREQ [FORM]", "PAIR -").
std::vector<ListedWord> ReadWords(const char* path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path << ": cannot be read";
    std::vector<ListedWord> words;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t space = line.find(' ');
        if (space < 4 || static_cast<unsigned char>(line[0]) < 0xA4) continue;  // symbols and characters
        const bool trigger = line.compare(space + 1, std::string::npos, "-") == 0;
        words.push_back({line.substr(0, space), trigger || line.find(' ', space + 1) != std::string::npos});
    }
    return words;
}

const char* WordsOf(Direction direction) {
    return direction == Direction::GBtoBIG5 ? PHRASES_WORDS_TXT : PHRASES_WORDS_BIG5_TXT;
}

// Every flagged word's first two characters, by the entries of their pairs, and where the
// word is longer, its first three.
template <class Code>
void ExpectHeld(const std::vector<ListedWord>& words) {
    using cvconvert::phrases::PairForms;
    using Words = typename Code::Words;
    const PairForms& forms = cvconvert::phrases::PairFormsOf<Code>();
    std::size_t flagged = 0, missed = 0;
    for (const ListedWord& w : words) {
        if (!w.flagged) continue;
        ++flagged;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(w.bytes.data());
        const std::uint32_t cell = PairForms::Ask<Words>(forms.entries[PairForms::ValueAt(bytes)],
                                                         forms.entries[PairForms::ValueAt(bytes + 2)]);
        const bool held =
            w.bytes.size() == 4
                ? (cell & 1) != 0
                : (cell & 2) != 0 && cvconvert::phrases::AskThree<Words>(phrasedata::ThreeKey(bytes));
        if (!held && ++missed <= 5) ADD_FAILURE() << "not held: " << w.bytes;
    }
    EXPECT_GT(flagged, 500u);
    EXPECT_EQ(missed, 0u);
}

TEST(RunFilter, HoldsEveryWordThatMayChangeARun) {
    ExpectHeld<cvconvert::phrases::GBCode>(ReadWords(PHRASES_WORDS_TXT));
    ExpectHeld<cvconvert::phrases::Big5Code>(ReadWords(PHRASES_WORDS_BIG5_TXT));
}

// Listed words one after another (a flagged one every other time), between separators that
// end runs (a space, a line break, a full stop of the code set) or none, with now and then
// a stretch of more than 16 KiB without a byte that ends a run.
std::string WordText(Direction direction, const std::vector<ListedWord>& words,
                     const std::vector<std::size_t>& flagged, std::mt19937& rng, std::size_t size) {
    const std::string stop = direction == Direction::GBtoBIG5 ? "\xA1\xA3" : "\xA1\x43";
    const bool longRun = rng() % 4 == 0;
    std::string text;
    while (text.size() < size) {
        const ListedWord& w =
            rng() % 2 ? words[flagged[rng() % flagged.size()]] : words[rng() % words.size()];
        text += w.bytes;
        const unsigned pick = rng() % 8;
        if (longRun && text.size() < 20000) continue;
        if (pick == 0) text += ' ';
        if (pick == 1) text += '\n';
        if (pick == 2) text += stop;
    }
    return text;
}

class AgainstReference : public testing::TestWithParam<Direction> {};

TEST_P(AgainstReference, EveryPathWritesTextOfListedWordsAsTheReference) {
    const Direction direction = GetParam();
    const std::vector<ListedWord> words = ReadWords(WordsOf(direction));
    ASSERT_FALSE(words.empty());
    std::vector<std::size_t> flagged;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i].flagged) flagged.push_back(i);
    auto reference = cvconvert::MakeReferencePhraseConverter(direction);
    for (cvscan::ScanPath path : cvscan::RunnablePaths()) {
        SCOPED_TRACE(cvscan::PathName(path));
        auto converter = cvconvert::MakePhraseConverter(direction, path);
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            std::mt19937 rng(seed);
            const std::string text = WordText(direction, words, flagged, rng, 1 + rng() % 40000);
            std::string expected = text, actual = text;
            ASSERT_EQ(reference->Convert(expected.data(), expected.size(), true, nullptr), text.size());
            ASSERT_EQ(converter->Convert(actual.data(), actual.size(), true, nullptr), text.size());
            std::size_t at = 0;
            while (at < text.size() && expected[at] == actual[at]) ++at;
            ASSERT_EQ(at, text.size()) << "seed " << seed << ": differs at offset " << at;
            // In two pieces, the bytes kept back carried into the second.
            std::string first = text.substr(0, rng() % text.size());
            const std::size_t done = converter->Convert(first.data(), first.size(), false, nullptr);
            std::string rest = text.substr(done);
            converter->Convert(rest.data(), rest.size(), true, nullptr);
            ASSERT_TRUE(first.substr(0, done) + rest == expected) << "seed " << seed << ", in two pieces";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, AgainstReference,
                         testing::Values(Direction::GBtoBIG5, Direction::BIG5toGB),
                         [](const testing::TestParamInfo<Direction>& info) {
                             return info.param == Direction::GBtoBIG5 ? "gb2big5" : "big52gb";
                         });

}  // namespace
