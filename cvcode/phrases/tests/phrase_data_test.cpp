// The word data against the word list that it is made from (words.txt): every word is found
// by walking the tables from its first character, as a word and with its phrase flag; a
// lookup finds nothing but a table's own children, not even the characters of the slots of
// the next tables, which its windows read too; and each table tells rightly whether a word
// with a phrase form goes through it.
#include "PhraseLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct ListedWord {
    int line = 0;  // in words.txt
    std::vector<std::uint32_t> chars;
    bool hasForm = false;
    bool trigger = false;  // PAIR -: no word, a pair beside which the context may choose
};

// The words of two characters and more, from lines "WORD FREQ [FORM]", and the pairs of
// lines "PAIR -", which are no words but have the phrase flag.
std::vector<ListedWord> ReadList() {
    std::ifstream in(PHRASES_WORDS_TXT, std::ios::binary);
    EXPECT_TRUE(in) << PHRASES_WORDS_TXT << ": cannot be read";
    std::vector<ListedWord> words;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        ListedWord w;
        w.line = number;
        const std::size_t space = line.find(' ');
        for (std::size_t i = 0; i + 1 < space; i += 2)
            w.chars.push_back(static_cast<std::uint32_t>(phrasedata::CharIndex(
                static_cast<std::uint8_t>(line[i]), static_cast<std::uint8_t>(line[i + 1]))));
        w.trigger = line.compare(space + 1, std::string::npos, "-") == 0;
        w.hasForm = line.find(' ', space + 1) != std::string::npos || w.trigger;
        if (w.chars.size() >= 2) words.push_back(w);
    }
    return words;
}

// What the list says of each table that its words go through.
struct ListedTable {
    std::set<std::uint32_t> children;
    bool phraseBelow = false;
};

class PhraseData : public testing::Test {
protected:
    static void SetUpTestSuite() { words_ = new std::vector<ListedWord>(ReadList()); }
    static void TearDownTestSuite() { delete words_; }

    static std::vector<ListedWord>* words_;
};
std::vector<ListedWord>* PhraseData::words_ = nullptr;

TEST_F(PhraseData, EveryListedWordIsFoundWithItsPhraseFlag) {
    ASSERT_GT(words_->size(), 300000u);
    std::size_t wrong = 0;
    for (const ListedWord& w : *words_) {
        std::uint64_t table = phrasedata::CharChildren(phrasedata::kChars[w.chars[0]]);
        std::uint64_t slot = phrasedata::kEmptySlot;
        for (std::size_t i = 1; i < w.chars.size() && table != 0; ++i) {
            slot = phrasedata::kSlots[phrasedata::FindChild(table, w.chars[i])];
            table = i + 1 < w.chars.size() ? phrasedata::SlotChildren(slot) : table;
        }
        const bool found = slot != phrasedata::kEmptySlot &&
                           (phrasedata::SlotCost(slot) != phrasedata::kNoWord) != w.trigger;
        if (found && phrasedata::SlotHasPhrase(slot) == w.hasForm) continue;
        if (++wrong <= 5)
            ADD_FAILURE() << "the word of words.txt line " << w.line
                          << (found ? ": phrase flag wrong" : ": not found");
    }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(PhraseData, ALookupFindsATablesOwnChildrenOnly) {
    std::unordered_map<std::uint64_t, ListedTable> tables;
    for (const ListedWord& w : *words_) {
        std::uint64_t table = phrasedata::CharChildren(phrasedata::kChars[w.chars[0]]);
        for (std::size_t i = 1; i < w.chars.size() && table != 0; ++i) {
            ListedTable& listed = tables[table];
            listed.children.insert(w.chars[i]);
            listed.phraseBelow = listed.phraseBelow || w.hasForm;
            table = phrasedata::SlotChildren(phrasedata::kSlots[phrasedata::FindChild(table, w.chars[i])]);
        }
    }
    // The tables lie one after the other: each ends where the next begins.
    std::vector<std::uint32_t> bases{phrasedata::kSlotCount};
    for (const auto& entry : tables) bases.push_back(phrasedata::TableBase(entry.first));
    std::sort(bases.begin(), bases.end());
    std::size_t wrong = 0;
    for (const auto& [table, listed] : tables) {
        // The characters to try: the children, and every character in a slot that a window
        // of the table reads.
        std::set<std::uint32_t> tried = listed.children;
        const std::uint32_t base = phrasedata::TableBase(table);
        const std::uint32_t end = *std::upper_bound(bases.begin(), bases.end(), base);
        const std::uint32_t reach = base + phrasedata::TableHomes(table) + phrasedata::kWindow - 1;
        for (std::uint32_t at = base; at < reach; ++at)
            if ((phrasedata::kSlots[at] & phrasedata::kEmptyKey) != phrasedata::kEmptyKey)
                tried.insert(static_cast<std::uint32_t>(phrasedata::kSlots[at] & phrasedata::kEmptyKey));
        for (std::uint32_t c : tried) {
            const std::uint32_t k = phrasedata::FindChild(table, c);
            const bool child = listed.children.count(c) != 0;
            const bool right =
                child ? k >= base && k < end && (phrasedata::kSlots[k] & phrasedata::kEmptyKey) == c : k == 0;
            if (!right && ++wrong <= 5)
                ADD_FAILURE() << "table at slot " << base << ", character " << c
                              << (child ? " not found" : " found");
        }
        if (((table & phrasedata::kPhraseBelow) != 0) != listed.phraseBelow && ++wrong <= 5)
            ADD_FAILURE() << "table at slot " << base << ": phrase flag wrong";
    }
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
