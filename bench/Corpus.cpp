/*
 * Builds test input by drawing from a seeded generator until a string reaches the wanted length,
 * then bringing it to exactly that length. Functions that append whole clauses, words or runs may
 * overshoot; those mixing one-byte and two-byte characters finish in CutAtCharacter, which needs
 * at least `size` bytes to read. Each call makes its own generator and, for hanzi, its own
 * HanziPicker, so calls share no state. The order of the draws fixes the bytes: adding or moving
 * one changes the text after it, and another standard library may give other text, since
 * distribution algorithms are left to the implementation.
 */
#include "Corpus.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace {

// The cells GB2312 assigns to hanzi: level 1 is B0A1..D7F9, level 2 D8A1..F7FE.
std::vector<std::uint16_t> HanziCells(int firstLead, int lastLead, int lastTrailOfLastRow) {
    std::vector<std::uint16_t> cells;
    // A row has 94 trails, A1..FE, except a shorter last one: level 1 gives 39 * 94 + 89 = 3755
    // cells, level 2 gives 32 * 94 = 3008.
    for (int lead = firstLead; lead <= lastLead; ++lead)
        for (int trail = 0xA1; trail <= (lead == lastLead ? lastTrailOfLastRow : 0xFE); ++trail)
            cells.push_back(static_cast<std::uint16_t>(lead << 8 | trail));
    return cells;
}

// Hanzi cells with a Zipf-like frequency over level 1 (whose order is by reading, not by
// frequency, so the ranks go to a shuffled order), and 3% from level 2.
class HanziPicker {
public:
    explicit HanziPicker(std::mt19937& rng)
        : level1_(HanziCells(0xB0, 0xD7, 0xF9)),
          level2_(HanziCells(0xD8, 0xF7, 0xFE)),
          rare_(0, level2_.size() - 1) {
        std::shuffle(level1_.begin(), level1_.end(), rng);
        std::vector<double> weights(level1_.size());
        // The offset of 2 flattens the head of the curve: rank 0 weighs about 0.48 and rank 1
        // about 0.32. The weights need not add up to 1, as discrete_distribution normalises them.
        for (std::size_t r = 0; r < weights.size(); ++r)
            weights[r] = 1.0 / std::pow(static_cast<double>(r) + 2.0, 1.05);
        rank_ = std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
    }

    std::uint16_t Common(std::mt19937& rng) { return level1_[rank_(rng)]; }
    std::uint16_t Next(std::mt19937& rng) { return percent_(rng) < 3 ? level2_[rare_(rng)] : Common(rng); }

private:
    std::vector<std::uint16_t> level1_;
    // Must stay declared before rare_, whose upper bound is taken from this vector's size during
    // construction.
    std::vector<std::uint16_t> level2_;
    std::discrete_distribution<std::size_t> rank_;
    std::uniform_int_distribution<std::size_t> rare_;
    std::uniform_int_distribution<int> percent_{0, 99};
};

void AppendWord(AnsiString& s, std::uint16_t cell) {
    s.push_back(static_cast<char>(cell >> 8));
    s.push_back(static_cast<char>(cell & 0xFF));
}

// Cuts `s` at the last whole character at or before `size`, then pads it with line breaks
// to exactly `size` bytes.
void CutAtCharacter(AnsiString& s, std::size_t size) {
    // The walk has to start at the front, because trail bytes are also A1 or above and a byte
    // alone does not tell which half of a pair it is. With three pairs and `size` 5, the pair at 4
    // would end at 6, so `end` stays 4 and one line break is added.
    std::size_t end = 0;
    for (std::size_t i = 0; i < size;) {
        const std::size_t step = static_cast<unsigned char>(s[i]) >= 0xA1 ? 2 : 1;
        if (i + step > size) break;
        i += step;
        end = i;
    }
    s.resize(end);
    s.resize(size, '\n');
}

void AppendAsciiWord(AnsiString& s, std::mt19937& rng) {
    static const char kLetters[] = "etaoinshrdlucmfwypvbgkjqxz";
    std::uniform_int_distribution<int> length(2, 9);
    std::geometric_distribution<int> letter(0.15);
    const int n = length(rng);
    // Early letters are the likeliest, 'e' at 15%; draws past the 26 letters are clamped to 'z'.
    for (int i = 0; i < n; ++i) s.push_back(kLetters[std::min(letter(rng), 25)]);
}

}  // namespace

AnsiString MixedGBText(std::size_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    HanziPicker hanzi(rng);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> clause(3, 16);
    std::uniform_int_distribution<int> number(1, 2099);
    // Full-width comma, ideographic full stop and comma, semicolon, colon, quotation marks.
    const std::uint16_t kClauseEnd[] = {0xA3AC, 0xA3AC, 0xA3AC, 0xA1A2, 0xA3BB, 0xA3BA};
    // Repeated entries act as weights: the first mark gets 3 of 5 places, so 60% of sentence ends.
    const std::uint16_t kSentenceEnd[] = {0xA1A3, 0xA1A3, 0xA1A3, 0xA3BF, 0xA3A1};

    AnsiString s;
    s.reserve(size + 64);
    int clauses = 0;
    while (s.size() < size) {
        const int n = clause(rng);
        for (int i = 0; i < n; ++i) AppendWord(s, hanzi.Next(rng));
        const int p = percent(rng);
        if (p < 10) {  // a Latin name or word, set off by spaces
            s.push_back(' ');
            AppendAsciiWord(s, rng);
            s.push_back(' ');
        } else if (p < 14) {  // a year or a count in ASCII digits
            s += std::to_string(number(rng));
        } else if (p < 17) {  // a quotation
            AppendWord(s, 0xA1B0);
            for (int i = clause(rng); i > 0; --i) AppendWord(s, hanzi.Common(rng));
            AppendWord(s, 0xA1B1);
        }
        // Every fourth clause closes a sentence, and about a fifth of those also end the line.
        if (++clauses % 4 == 0) {
            AppendWord(s, kSentenceEnd[percent(rng) % std::size(kSentenceEnd)]);
            if (percent(rng) < 20) s.push_back('\n');
        } else {
            AppendWord(s, kClauseEnd[percent(rng) % std::size(kClauseEnd)]);
        }
    }
    CutAtCharacter(s, size);
    return s;
}

AnsiString AsciiText(std::size_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> percent(0, 99);
    AnsiString s;
    s.reserve(size + 16);
    while (s.size() < size) {
        AppendAsciiWord(s, rng);
        const int p = percent(rng);
        s += p < 8 ? ", " : p < 12 ? ". " : p < 14 ? ".\n" : " ";
    }
    // Every character is one byte here, so a plain cut is enough, though it may fall inside a
    // word.
    s.resize(size);
    return s;
}

AnsiString ShortRunGBText(std::size_t size, double pairShare, std::uint32_t seed) {
    std::mt19937 rng(seed);
    HanziPicker hanzi(rng);
    // ASCII runs average 4.5 bytes; hanzi runs of 1..2k-1 pairs average 2k bytes.
    const int k = std::max(1, static_cast<int>(std::lround(2.25 * pairShare / (1 - pairShare))));
    // A share of 0.8 gives k = 9: runs of 1..17 pairs average 18 bytes against 4.5 of ASCII, and
    // 18 / 22.5 = 0.8. The floor of 1 keeps the range valid for small shares, and `pairShare` must
    // be below 1.
    std::uniform_int_distribution<int> pairs(1, 2 * k - 1);
    std::uniform_int_distribution<int> asciiRun(1, 8);
    std::uniform_int_distribution<int> ascii(0x21, 0x7E);
    AnsiString s;
    s.reserve(size + 64);
    while (s.size() < size) {
        for (int i = pairs(rng); i > 0; --i) AppendWord(s, hanzi.Next(rng));
        for (int i = asciiRun(rng); i > 0; --i) s.push_back(static_cast<char>(ascii(rng)));
    }
    CutAtCharacter(s, size);
    return s;
}

AnsiString HanziGBText(std::size_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    HanziPicker hanzi(rng);
    AnsiString s;
    s.reserve(size + 2);
    while (s.size() + 2 <= size) AppendWord(s, hanzi.Next(rng));
    // Size 5 gets two pairs and one line break; sizes 0 and 1 get no pair.
    s.resize(size, '\n');
    return s;
}

AnsiString RandomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937_64 rng(seed);
    AnsiString s(size, '\0');
    for (std::size_t i = 0; i < size; i += 8) {
        const std::uint64_t word = rng();
        // The last word is copied only in part when `size` is no multiple of 8: for 13 bytes, the
        // second pass copies 5.
        std::memcpy(s.data() + i, &word, std::min<std::size_t>(8, size - i));
    }
    return s;
}
