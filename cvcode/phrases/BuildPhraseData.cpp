// Build step: turns a committed word list into the constant arrays of PhraseData.h,
// written as a C++ source file: words.txt (GB2312 to Big5, written by tools/gen_phrases.py)
// or, with --big5, words_big5.txt (Big5 to GB2312, tools/gen_phrases_big5.py).
//   BuildPhraseData [--big5] WORDS.TXT OUT.CPP
// The list is text of its source code set, one word a line: WORD FREQ [FORM].
// Scores are integers: a word's cost is log2 of the total frequency less log2 of its own,
// each by the same integer logarithm as the generator's, so nothing depends on floating
// point. Exit status 0, or 1 with a message naming the line at fault.
#include "BuildSupport.h"
#include "PhraseData.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using buildsupport::Failure;
using buildsupport::ParseHex4;
using phrasedata::kCharCount;

constexpr int kFractionBits = 8;

// floor(log2(x) * 2^8) for x >= 1, by integer arithmetic only.
std::uint32_t Log2Fixed(std::uint64_t x) {
    const int k = 63 - __builtin_clzll(x);
    std::uint64_t m = k >= 30 ? x >> (k - 30) : x << (30 - k);  // x / 2^k, 30 fraction bits
    std::uint32_t frac = 0;
    for (int i = 0; i < kFractionBits; ++i) {
        m = (m * m) >> 30;
        frac <<= 1;
        if (m >= (std::uint64_t{2} << 30)) {
            m >>= 1;
            frac |= 1;
        }
    }
    return (static_cast<std::uint32_t>(k) << kFractionBits) | frac;
}

struct Word {
    std::uint16_t symbol = 0;          // a symbol's pair (SYMBOL 0 FORM), else 0
    std::vector<std::uint16_t> chars;  // character indexes
    std::string bytes;                 // the word as the list writes it
    std::uint64_t freq = 0;
    std::vector<std::uint16_t> form;  // Big5 pairs, 0 for "the character's own"; empty: none given
    bool trigger = false;             // PAIR -: a context pair of no word
};

struct TrieNode {
    std::map<std::uint16_t, std::unique_ptr<TrieNode>> kids;
    std::uint16_t cost = phrasedata::kNoWord;
    std::vector<std::uint16_t> form;  // full Big5 form where it is not the characters' own
    bool trigger = false;             // a pair of no word beside which the context may choose

    // Whether its slot has the phrase flag: a form of its own, or a context pair.
    bool Flagged() const { return !form.empty() || trigger; }
};

// What the two word lists differ in: the code set of their words, and how a character is
// numbered (GB2312: CharIndex; Big5: CellIndex).
struct Source {
    bool big5 = false;
    int cells = kCharCount;

    // The number of a hanzi's pair, or -1 where it is none.
    int Cell(std::uint8_t lead, std::uint8_t trail) const {
        if (!big5)
            return lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE
                       ? phrasedata::CharIndex(lead, trail)
                       : -1;
        const unsigned cell = static_cast<unsigned>(lead) << 8 | trail;
        const bool hanzi = (cell >= 0xA440 && cell <= 0xC67E) || (cell >= 0xC940 && cell <= 0xF9D5);
        const bool trailOk = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE);
        return hanzi && trailOk ? phrasedata::big5::CellIndex(lead, trail) : -1;
    }
};

Word ParseLine(const std::string& line, const Source& source) {
    Word w;
    std::istringstream fields(line);
    std::string word, freq, form, extra;
    if (!(fields >> word >> freq)) throw Failure("expected WORD FREQ [FORM]");
    fields >> form;
    if (fields >> extra) throw Failure("more than three fields");
    if (word.size() % 2 != 0) throw Failure("the word has an odd number of bytes");
    if (!source.big5 && word.size() == 2 && static_cast<std::uint8_t>(word[0]) >= 0xA1 &&
        static_cast<std::uint8_t>(word[0]) < 0xB0) {
        const auto trail = static_cast<std::uint8_t>(word[1]);
        if (trail < 0xA1 || trail > 0xFE || freq != "0" || form.size() != 4)
            throw Failure("a symbol's line must be SYMBOL 0 FORM");
        w.symbol = static_cast<std::uint16_t>(static_cast<std::uint8_t>(word[0]) << 8 | trail);
        w.form.push_back(ParseHex4(form, 0));
        return w;
    }
    for (std::size_t i = 0; i < word.size(); i += 2) {
        const int cell =
            source.Cell(static_cast<std::uint8_t>(word[i]), static_cast<std::uint8_t>(word[i + 1]));
        if (cell < 0)
            throw Failure(source.big5 ? "the word holds a pair that is no Big5 hanzi"
                                      : "the word holds a pair that is no GB2312 hanzi");
        w.chars.push_back(static_cast<std::uint16_t>(cell));
    }
    w.bytes = word;
    if (freq == "-") {
        if (w.chars.size() != 2 || !form.empty()) throw Failure("a context pair's line must be PAIR -");
        w.trigger = true;
        return w;
    }
    if (freq.find_first_not_of("0123456789") != std::string::npos || freq.size() > 12)
        throw Failure("the frequency '" + freq + "' is not a number");
    w.freq = std::stoull(freq);
    if (!form.empty()) {
        if (form.size() != 4 * w.chars.size())
            throw Failure("the form does not have four digits a character");
        for (std::size_t i = 0; i < form.size(); i += 4)
            w.form.push_back(form.compare(i, 4, "----") == 0 ? 0 : ParseHex4(form, i));
    }
    if (w.chars.size() == 1 && (w.form.empty() || w.form[0] == 0))
        throw Failure("a character's line must give its form");
    return w;
}

std::vector<Word> ReadWords(const char* path, const Source& source) {
    std::vector<Word> words;
    buildsupport::ForEachLine(path,
                              [&](const std::string& line) { words.push_back(ParseLine(line, source)); });
    return words;
}

// Big5: the numbers of the characters of the words (of two characters and more), in the
// order of their cells, from 0; every other character takes the number after them. The
// words' characters are renumbered so.
std::vector<std::uint16_t> NumberWordChars(std::vector<Word>& words, const Source& source) {
    std::vector<int> dense(source.cells, -1);
    for (const Word& w : words)
        if (w.chars.size() > 1)
            for (std::uint16_t c : w.chars) dense[c] = 0;
    int next = 0;
    for (int& d : dense)
        if (d == 0) d = next++;
    if (next >= static_cast<int>(phrasedata::kEmptyKey))
        throw Failure("more characters in words than a slot's key can number");
    std::vector<std::uint16_t> numbers(source.cells);
    for (int c = 0; c < source.cells; ++c)
        numbers[c] = static_cast<std::uint16_t>(dense[c] < 0 ? next : dense[c]);
    for (Word& w : words)
        if (w.chars.size() > 1)
            for (std::uint16_t& c : w.chars) c = numbers[c];
    return numbers;
}

// The slots of kSlots (see PhraseData.h), table by table: the first level's tables in
// character order, then the tables of the children of each slot in the order of the slots,
// so that the tables of a node's descendants lie close together.
class SlotLayout {
public:
    SlotLayout() : slots_(phrasedata::kWindow, phrasedata::kEmptySlot) {}

    // Places the children of `node` as a new table and returns its description, 0 for none.
    std::uint64_t Add(const TrieNode& node) {
        if (node.kids.empty()) return 0;
        std::vector<std::uint16_t> keys;
        for (const auto& [ch, kid] : node.kids) keys.push_back(ch);
        const std::uint32_t base = static_cast<std::uint32_t>(slots_.size());
        const std::uint32_t tag = tables_++ & 3;
        const Placement place = Place(keys, base, tag, HasPhraseBelow(node));
        slots_.resize(base + place.length, phrasedata::kEmptySlot);
        std::size_t i = 0;
        for (const auto& [ch, kid] : node.kids) {
            const std::uint32_t at = base + place.offsets[i++];
            slots_[at] = phrasedata::MakeSlot(place.table, ch, kid->cost, kid->Flagged(), 0);
            pending_.push_back({kid.get(), at});
        }
        if (slots_.size() > phrasedata::kMaxBase) throw Failure("more slots than the tables can address");
        return place.table;
    }

    // Whether a word longer than that of `node`, which goes on from it, has a phrase form.
    static bool HasPhraseBelow(const TrieNode& node) {
        for (const auto& [ch, kid] : node.kids)
            if (kid->Flagged() || HasPhraseBelow(*kid)) return true;
        return false;
    }

    // Places the tables of the children of every slot placed so far and of theirs, breadth
    // first; records the phrase form of each slot whose word has one, in the slots' order.
    void AddDescendants() {
        for (std::size_t next = 0; next < pending_.size(); ++next) {
            const auto [node, at] = pending_[next];
            if (!node->form.empty()) phrases_.push_back({at, node->form});
            slots_[at] |= Add(*node) << 29;
        }
        pending_.clear();
        std::sort(phrases_.begin(), phrases_.end(),
                  [](const Phrase& a, const Phrase& b) { return a.slot < b.slot; });
    }

    // Empty slots for the windows that begin at the last slots.
    std::vector<std::uint64_t> Finish() {
        std::vector<std::uint64_t> slots = slots_;
        slots.insert(slots.end(), phrasedata::kWindow - 1, phrasedata::kEmptySlot);
        return slots;
    }
    std::size_t count() const { return slots_.size(); }
    std::size_t tables() const { return tables_; }

    struct Phrase {
        std::uint32_t slot;
        std::vector<std::uint16_t> form;
    };
    const std::vector<Phrase>& phrases() const { return phrases_; }

private:
    struct Placement {
        std::uint64_t table = 0;
        std::uint32_t length = 0;            // slots taken, at least the number of homes
        std::vector<std::uint32_t> offsets;  // of each key from the base, in the keys' order
    };

    // The fewest homes (then the fewest slots) for which some multiplier leaves every key
    // within kWindow slots of its home.
    static Placement Place(const std::vector<std::uint16_t>& keys, std::uint32_t base, std::uint32_t tag,
                           bool phraseBelow) {
        const auto n = static_cast<std::uint32_t>(keys.size());
        for (std::uint32_t homes = n > phrasedata::kWindow ? n - phrasedata::kWindow + 1 : 1;
             homes <= phrasedata::kMaxHomes; homes += std::max<std::uint32_t>(1, homes / 32)) {
            Placement best;
            for (std::uint32_t m = 0; m < std::size(phrasedata::kMultipliers); ++m) {
                Placement p;
                p.table = phrasedata::MakeTable(base, homes, m, tag, phraseBelow);
                if (Fill(keys, p) && (best.length == 0 || p.length < best.length)) best = p;
            }
            if (best.length != 0) return best;
        }
        throw Failure("a node has too many children for its table");
    }

    // Each key at the first free slot from its home on, the keys taken by home (which leaves
    // every key within the window whenever any placement does); false where one is not.
    static bool Fill(const std::vector<std::uint16_t>& keys, Placement& p) {
        std::vector<std::pair<std::uint32_t, std::size_t>> homes;  // (home, key number)
        for (std::size_t i = 0; i < keys.size(); ++i)
            homes.push_back({phrasedata::TableHome(p.table, keys[i]), i});
        std::sort(homes.begin(), homes.end());
        p.offsets.assign(keys.size(), 0);
        std::uint32_t next = 0;
        for (const auto& [home, i] : homes) {
            const std::uint32_t at = std::max(home, next);
            if (at - home >= phrasedata::kWindow) return false;
            p.offsets[i] = at;
            next = at + 1;
        }
        p.length = std::max(next, phrasedata::TableHomes(p.table));
        return true;
    }

    std::vector<std::uint64_t> slots_;
    std::size_t tables_ = 0;
    std::vector<std::pair<const TrieNode*, std::uint32_t>> pending_;
    std::vector<Phrase> phrases_;
};

// Whether the word's slot has the phrase flag: a phrase form, or a context pair.
bool Flagged(const Word& w) { return !w.form.empty() || w.trigger; }

// The run filter's table of pairs (PhraseData.h) over the words of two characters and more
// that have the phrase flag, by their characters' numbers (of charCount): rows numbered from
// 1, the rows of most cells first, each at the first offset where its cells meet none of the
// rows before (so that the table is hardly longer than the number of pairs, and stays in the
// first level of the cache); columns from 1 in the order of the characters' frequency in the
// words of the list.
struct PairFilter {
    std::vector<std::uint16_t> cells;
    std::vector<std::uint32_t> rows;
    std::vector<std::uint16_t> columns;
    std::size_t pairs = 0, firsts = 0, seconds = 0;
};

PairFilter MakePairFilter(const std::vector<Word>& list, int charCount) {
    // Each first character's cells: its seconds and their two bits (bit 0 held, 1 longer).
    std::vector<std::map<std::uint16_t, std::uint16_t>> byFirst(charCount);
    std::vector<std::uint64_t> weights(charCount, 0);
    std::vector<bool> second(charCount, false);
    for (const Word& w : list) {
        if (w.chars.size() < 2) continue;
        for (std::uint16_t c : w.chars) weights[c] += w.freq;
        if (!Flagged(w)) continue;
        byFirst[w.chars[0]][w.chars[1]] |= w.chars.size() == 2 ? 1 : 2;
        second[w.chars[1]] = true;
    }
    PairFilter filter;
    std::vector<std::uint16_t> order;
    for (int c = 0; c < charCount; ++c) {
        if (second[c]) order.push_back(static_cast<std::uint16_t>(c));
        filter.pairs += byFirst[c].size();
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint16_t a, std::uint16_t b) { return weights[a] > weights[b]; });
    filter.seconds = order.size();
    if (filter.seconds >= (1u << phrasedata::kPairColumnBits))
        throw Failure(std::to_string(filter.seconds) + " second characters are too many for the run filter");
    filter.columns.assign(charCount, 0);
    for (std::size_t i = 0; i < order.size(); ++i)
        filter.columns[order[i]] = static_cast<std::uint16_t>(i + 1);

    order.clear();
    for (int c = 0; c < charCount; ++c)
        if (!byFirst[c].empty()) order.push_back(static_cast<std::uint16_t>(c));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint16_t a, std::uint16_t b) { return byFirst[a].size() > byFirst[b].size(); });
    filter.firsts = order.size();
    filter.rows.assign(charCount, 0);
    // Every row's cells, to its last column, lie in the table: row 0's too.
    const std::size_t width = filter.seconds + 1;
    filter.cells.assign(width, 0);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& cells = byFirst[order[i]];
        std::size_t offset = 0;
        for (;; ++offset) {
            if (offset + width > filter.cells.size()) filter.cells.resize(offset + width, 0);
            bool free = true;
            for (const auto& [c, bits] : cells) free = free && filter.cells[offset + filter.columns[c]] == 0;
            if (free) break;
        }
        const std::size_t check = (i + 1) << 4;
        if (offset > 0xFFFF || check > 0xFFFF)
            throw Failure(std::to_string(filter.firsts) +
                          " first characters are too many for the run filter");
        for (const auto& [c, bits] : cells)
            filter.cells[offset + filter.columns[c]] = static_cast<std::uint16_t>(check | bits);
        filter.rows[order[i]] = static_cast<std::uint32_t>(offset | check << 16);
    }
    return filter;
}

// The run filter's Bloom filter of threes over the words of three characters and more
// that have the phrase flag.
struct Filter {
    std::vector<std::uint64_t> words;
    std::size_t keys = 0;

    // The share of questions of a key not held that answer "held": over the words, the
    // chance that both of two random bits are set.
    double FalseRate() const {
        double sum = 0;
        for (std::uint64_t w : words) {
            const double set = __builtin_popcountll(w) / 64.0;
            sum += set * set;
        }
        return sum / static_cast<double>(words.size());
    }
};

// The filter of 2^kBits words.
template <std::uint32_t kBits>
Filter MakeFilter(const std::vector<Word>& list) {
    std::vector<std::uint64_t> held;
    for (const Word& w : list)
        if (w.bytes.size() > 4 && Flagged(w))
            held.push_back(phrasedata::ThreeKey(reinterpret_cast<const std::uint8_t*>(w.bytes.data())));
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    Filter filter;
    filter.keys = held.size();
    filter.words.assign(std::size_t{1} << kBits, 0);
    // About 80 bits a key or more: one question in about a thousand answers "held" falsely.
    if (filter.keys * 80 > filter.words.size() * 64)
        throw Failure(std::to_string(filter.keys) + " keys are too many for the run filter of " +
                      std::to_string(filter.words.size()) + " words: raise the word set's kFilterBits");
    for (std::uint64_t key : held) {
        const phrasedata::FilterProbe probe = phrasedata::ProbeOf<kBits>(key);
        filter.words[probe.word] |= phrasedata::HeldBits(probe);
    }
    return filter;
}

void Build(const Source& source, const char* wordsPath, const char* outPath) {
    std::vector<Word> words = ReadWords(wordsPath, source);
    const Filter filter = source.big5 ? MakeFilter<phrasedata::Big5WordSet::kFilterBits>(words)
                                      : MakeFilter<phrasedata::GBWordSet::kFilterBits>(words);
    std::uint64_t total = 0;
    for (const Word& w : words) total += w.freq;
    if (total == 0 || Log2Fixed(total) >= phrasedata::kNoWord)
        throw Failure(std::string(wordsPath) + ": the total frequency " + std::to_string(total) +
                      " is out of range");
    auto cost = [&](std::uint64_t freq) {
        return static_cast<std::uint16_t>(Log2Fixed(total) - Log2Fixed(freq == 0 ? 1 : freq));
    };

    // Each character's form and cost by its cell; in Big5, then by its number.
    std::vector<std::uint16_t> charForm(source.cells, 0x2020), charCost(source.cells, cost(0));
    std::vector<std::uint16_t> symbolForms(phrasedata::kSymbolCount, 0x2020);
    for (const Word& w : words) {
        if (w.symbol != 0) symbolForms[phrasedata::SymbolIndex(w.symbol >> 8, w.symbol & 0xFF)] = w.form[0];
        if (w.chars.size() != 1) continue;
        charForm[w.chars[0]] = w.form[0];
        charCost[w.chars[0]] = cost(w.freq);
    }
    const std::vector<std::uint16_t> cellForms = charForm;
    std::vector<std::uint16_t> numbers;
    int charCount = source.cells;
    if (!source.big5) {  // kOtherChar: GBK's hanzi, in no word, their form the scan's
        charForm.push_back(0);
        charCost.push_back(cost(0));
        charCount = phrasedata::kOtherChar + 1;
    }
    if (source.big5) {
        numbers = NumberWordChars(words, source);
        charCount = *std::max_element(numbers.begin(), numbers.end()) + 1;
        std::vector<std::uint16_t> form(charCount, 0x2020), costs(charCount, cost(0));
        for (int cell = 0; cell < source.cells; ++cell) {
            if (numbers[cell] + 1 == charCount) continue;  // no word's: the shared record
            form[numbers[cell]] = charForm[cell];
            costs[numbers[cell]] = charCost[cell];
        }
        charForm = form;
        charCost = costs;
    }

    const PairFilter pairFilter = MakePairFilter(words, charCount);

    std::vector<TrieNode> first(charCount);
    for (const Word& w : words) {
        if (w.chars.size() < 2) continue;
        TrieNode* node = &first[w.chars[0]];
        for (std::size_t i = 1; i < w.chars.size(); ++i) {
            auto& kid = node->kids[w.chars[i]];
            if (!kid) kid = std::make_unique<TrieNode>();
            node = kid.get();
        }
        if (w.trigger) {
            node->trigger = true;
            continue;
        }
        node->cost = cost(w.freq);
        if (!w.form.empty())
            for (std::size_t i = 0; i < w.chars.size(); ++i)
                node->form.push_back(w.form[i] != 0 ? w.form[i] : charForm[w.chars[i]]);
    }

    SlotLayout layout;
    std::vector<std::uint64_t> chars(charCount);
    for (int c = 0; c < charCount; ++c)
        chars[c] = phrasedata::MakeChar(layout.Add(first[c]), charCost[c], charForm[c]);
    layout.AddDescendants();
    const std::vector<std::uint64_t> slots = layout.Finish();
    std::vector<std::uint64_t> phraseBits((slots.size() + 63) / 64, 0);
    std::vector<std::uint32_t> phraseRank(phraseBits.size(), 0), formStart;
    std::vector<std::uint16_t> forms;
    for (const SlotLayout::Phrase& phrase : layout.phrases()) {
        phraseBits[phrase.slot / 64] |= std::uint64_t{1} << (phrase.slot % 64);
        formStart.push_back(static_cast<std::uint32_t>(forms.size()));
        forms.insert(forms.end(), phrase.form.begin(), phrase.form.end());
    }
    for (std::size_t w = 1; w < phraseBits.size(); ++w)
        phraseRank[w] =
            phraseRank[w - 1] + static_cast<std::uint32_t>(__builtin_popcountll(phraseBits[w - 1]));
    const std::size_t phraseCount = formStart.size();
    if (formStart.empty()) formStart.push_back(0);
    if (forms.empty()) forms.push_back(0);

    const std::size_t bytes =
        chars.size() * 8 + slots.size() * 8 + phraseBits.size() * 8 + phraseRank.size() * 4 +
        formStart.size() * 4 + forms.size() * 2 + filter.words.size() * 8 + pairFilter.cells.size() * 2 +
        pairFilter.rows.size() * 4 + pairFilter.columns.size() * 2 +
        (source.big5 ? (numbers.size() + cellForms.size()) * 2 : symbolForms.size() * 2);
    const char* space = source.big5 ? "phrasedata::big5" : "phrasedata";
    std::ostringstream out;
    out << "// Made by BuildPhraseData from " << wordsPath << "; do not edit.\n"
        << "#include \"PhraseData.h\"\n\nnamespace " << space << " {\n\n";
    auto number = [](auto v) { return std::to_string(v) + "u"; };
    auto wide = [](std::uint64_t v) { return std::to_string(v) + "ull"; };
    buildsupport::WriteArray(out, "std::uint64_t", "kChars", chars, wide);
    buildsupport::WriteArray(out, "std::uint64_t", "kSlots", slots, wide);
    buildsupport::WriteArray(out, "std::uint64_t", "kPhraseBits", phraseBits, wide);
    buildsupport::WriteArray(out, "std::uint32_t", "kPhraseRank", phraseRank, number);
    buildsupport::WriteArray(out, "std::uint32_t", "kPhraseFormStart", formStart, number);
    buildsupport::WriteArray(out, "std::uint16_t", "kPhraseForms", forms, number);
    buildsupport::WriteArray(out, "std::uint16_t", "kPairCells", pairFilter.cells, number);
    buildsupport::WriteArray(out, "std::uint32_t", "kPairRows", pairFilter.rows, number);
    buildsupport::WriteArray(out, "std::uint16_t", "kPairColumns", pairFilter.columns, number);
    buildsupport::WriteArray(out, "std::uint64_t", "kFilter", filter.words, wide);
    if (source.big5) {
        buildsupport::WriteArray(out, "std::uint16_t", "kDense", numbers, number);
        buildsupport::WriteArray(out, "std::uint16_t", "kPairForms", cellForms, number);
        out << "const std::uint32_t kWordChars = " << charCount - 1 << ";\n";
    } else {
        buildsupport::WriteArray(out, "std::uint16_t", "kSymbolForms", symbolForms, number);
    }
    out << "const std::uint32_t kSlotCount = " << layout.count() << ";\n"

        << "const std::uint32_t kDataBytes = " << bytes << ";\n\n}  // namespace " << space << "\n";

    buildsupport::WriteFile(outPath, out.str());
    std::printf("BuildPhraseData: %zu words, %zu tables in %zu slots, %zu phrase forms, %zu bytes of data\n",
                words.size(), layout.tables(), layout.count(), phraseCount, bytes);
    std::printf("BuildPhraseData: run filter of %zu pairs (%zu first characters, %zu second) in %zu bytes\n",
                pairFilter.pairs, pairFilter.firsts, pairFilter.seconds, pairFilter.cells.size() * 2);
    std::printf("BuildPhraseData: and of %zu threes in %zu bytes, a false \"held\" in %.0f questions\n",
                filter.keys, filter.words.size() * 8, 1 / filter.FalseRate());
}

}  // namespace

int main(int argc, char** argv) {
    Source source;
    if (argc == 4 && std::string(argv[1]) == "--big5") {
        source.big5 = true;
        source.cells = phrasedata::big5::kCellCount;
        ++argv;
        --argc;
    }
    if (argc != 3) {
        std::fprintf(stderr, "Usage: BuildPhraseData [--big5] WORDS.TXT OUT.CPP\n");
        return 2;
    }
    try {
        Build(source, argv[1], argv[2]);
    } catch (const Failure& e) {
        std::fprintf(stderr, "BuildPhraseData: %s\n", e.what());
        return 1;
    }
    return 0;
}
