// Build step: turns the committed word list (words.txt, written by tools/gen_phrases.py)
// into the constant arrays of PhraseData.h, written as a C++ source file.
//   BuildPhraseData WORDS.TXT OUT.CPP
// The list is GB2312 text, one word a line: WORD FREQ [FORM] (see tools/gen_phrases.py).
// Scores are integers: a word's cost is log2 of the total frequency less log2 of its own,
// each by the same integer logarithm as the generator's, so nothing depends on floating
// point. Exit status 0, or 1 with a message naming the line at fault.
#include "PhraseData.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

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
    std::vector<std::uint16_t> chars;  // character indexes
    std::uint64_t freq = 0;
    std::vector<std::uint16_t> form;  // Big5 pairs, 0 for "the character's own"; empty: none given
};

struct TrieNode {
    std::map<std::uint16_t, std::unique_ptr<TrieNode>> kids;
    std::uint16_t cost = phrasedata::kNoWord;
    std::vector<std::uint16_t> form;  // full Big5 form where it is not the characters' own
};

class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::uint16_t ParseHex4(const std::string& text, std::size_t at) {
    std::uint16_t v = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) throw Failure("'" + text.substr(at, 4) + "' is not four hex digits");
        v = static_cast<std::uint16_t>(v * 16 + d);
    }
    return v;
}

Word ParseLine(const std::string& line) {
    Word w;
    std::istringstream fields(line);
    std::string word, freq, form, extra;
    if (!(fields >> word >> freq)) throw Failure("expected WORD FREQ [FORM]");
    fields >> form;
    if (fields >> extra) throw Failure("more than three fields");
    if (word.size() % 2 != 0) throw Failure("the word has an odd number of bytes");
    for (std::size_t i = 0; i < word.size(); i += 2) {
        const auto lead = static_cast<std::uint8_t>(word[i]);
        const auto trail = static_cast<std::uint8_t>(word[i + 1]);
        if (lead < 0xB0 || lead > 0xF7 || trail < 0xA1 || trail > 0xFE)
            throw Failure("the word holds a pair that is no GB2312 hanzi");
        w.chars.push_back(static_cast<std::uint16_t>(phrasedata::CharIndex(lead, trail)));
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

std::vector<Word> ReadWords(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure(std::string(path) + ": cannot be read");
    std::vector<Word> words;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        try {
            words.push_back(ParseLine(line));
        } catch (const Failure& e) {
            throw Failure(std::string(path) + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    return words;
}

// Appends the buckets of a first character's children (see PhraseData.h), where it has
// more than kBucketedChildren.
void AddBuckets(const TrieNode& first, phrasedata::CharEntry& entry, std::vector<std::uint16_t>& buckets) {
    if (first.kids.size() <= phrasedata::kBucketedChildren) return;
    entry.buckets = static_cast<std::uint32_t>(buckets.size());
    std::uint16_t offset = 0;
    auto kid = first.kids.begin();
    for (int b = 0; b <= phrasedata::kBucketCount; ++b) {
        while (kid != first.kids.end() && (kid->first >> phrasedata::kBucketShift) < b) {
            ++kid;
            ++offset;
        }
        buckets.push_back(offset);
    }
}

class Writer {
public:
    explicit Writer(std::ostream& out) : out_(out) {}

    template <typename T, typename Field>
    void Array(const char* type, const char* name, const std::vector<T>& items, Field field) {
        out_ << "const " << type << " " << name << "[] = {";
        for (std::size_t i = 0; i < items.size(); ++i)
            out_ << (i % 16 == 0 ? "\n" : " ") << field(items[i]) << ",";
        out_ << "\n};\n\n";
    }

private:
    std::ostream& out_;
};

void Build(const char* wordsPath, const char* outPath) {
    const std::vector<Word> words = ReadWords(wordsPath);
    std::uint64_t total = 0;
    for (const Word& w : words) total += w.freq;
    if (total == 0 || Log2Fixed(total) >= phrasedata::kNoWord)
        throw Failure(std::string(wordsPath) + ": the total frequency " + std::to_string(total) +
                      " is out of range");
    auto cost = [&](std::uint64_t freq) {
        return static_cast<std::uint16_t>(Log2Fixed(total) - Log2Fixed(freq == 0 ? 1 : freq));
    };

    std::vector<std::uint16_t> charForm(kCharCount, 0x2020), charCost(kCharCount, cost(0));
    for (const Word& w : words) {
        if (w.chars.size() != 1) continue;
        charForm[w.chars[0]] = w.form[0];
        charCost[w.chars[0]] = cost(w.freq);
    }
    std::vector<phrasedata::CharEntry> chars(kCharCount + 1, {0, phrasedata::kNoBuckets});

    std::vector<TrieNode> first(kCharCount);
    for (const Word& w : words) {
        if (w.chars.size() == 1) continue;
        TrieNode* node = &first[w.chars[0]];
        for (std::size_t i = 1; i < w.chars.size(); ++i) {
            auto& kid = node->kids[w.chars[i]];
            if (!kid) kid = std::make_unique<TrieNode>();
            node = kid.get();
        }
        node->cost = cost(w.freq);
        if (!w.form.empty())
            for (std::size_t i = 0; i < w.chars.size(); ++i)
                node->form.push_back(w.form[i] != 0 ? w.form[i] : charForm[w.chars[i]]);
    }

    // Nodes numbered level by level, each node's children together in character order.
    std::vector<const TrieNode*> order;
    std::vector<std::uint16_t> lastChar;
    std::vector<std::uint16_t> buckets;
    for (int c = 0; c < kCharCount; ++c) {
        chars[c].firstChild = static_cast<std::uint32_t>(order.size());
        for (const auto& [ch, kid] : first[c].kids) {
            order.push_back(kid.get());
            lastChar.push_back(ch);
        }
        AddBuckets(first[c], chars[c], buckets);
    }
    chars[kCharCount].firstChild = static_cast<std::uint32_t>(order.size());
    std::vector<std::uint16_t> nodes;
    std::vector<std::uint32_t> firstChild;
    std::vector<std::uint16_t> nodePhrase;
    std::vector<std::uint32_t> formStart;
    std::vector<std::uint16_t> forms;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const TrieNode& n = *order[k];
        std::uint16_t node = n.cost;
        std::uint16_t phrase = 0;
        if (!n.form.empty()) {
            formStart.push_back(static_cast<std::uint32_t>(forms.size()));
            forms.insert(forms.end(), n.form.begin(), n.form.end());
            if (formStart.size() > 0xFFFF) throw Failure("more than 65535 phrase forms");
            phrase = static_cast<std::uint16_t>(formStart.size());
            node |= phrasedata::kHasPhrase;
        }
        if (!n.kids.empty()) node |= phrasedata::kHasChildren;
        nodes.push_back(node);
        nodePhrase.push_back(phrase);
        firstChild.push_back(static_cast<std::uint32_t>(order.size()));
        for (const auto& [ch, kid] : n.kids) {
            order.push_back(kid.get());
            lastChar.push_back(ch);
        }
    }
    const std::size_t nodeCount = nodes.size();
    nodes.insert(nodes.end(), phrasedata::kNodePadding, phrasedata::kNoWord);
    firstChild.insert(firstChild.end(), phrasedata::kNodePadding, static_cast<std::uint32_t>(nodeCount));
    lastChar.insert(lastChar.end(), phrasedata::kNodePadding, 0xFFFF);
    const std::size_t phraseCount = formStart.size();
    if (formStart.empty()) formStart.push_back(0);
    if (forms.empty()) forms.push_back(0);

    const std::size_t bytes = (charForm.size() + charCost.size()) * 2 +
                              chars.size() * sizeof(phrasedata::CharEntry) + buckets.size() * 2 +
                              nodes.size() * 2 + firstChild.size() * 4 + lastChar.size() * 2 +
                              nodePhrase.size() * 2 + formStart.size() * 4 + forms.size() * 2;
    std::ostringstream out;
    out << "// Made by BuildPhraseData from " << wordsPath << "; do not edit.\n"
        << "#include \"PhraseData.h\"\n\nnamespace phrasedata {\n\n";
    Writer writer(out);
    writer.Array("std::uint16_t", "kCharForm", charForm, [](std::uint16_t v) { return std::to_string(v); });
    writer.Array("std::uint16_t", "kCharCost", charCost, [](std::uint16_t v) { return std::to_string(v); });
    writer.Array("CharEntry", "kChars", chars, [](const phrasedata::CharEntry& e) {
        return "{" + std::to_string(e.firstChild) + "," + std::to_string(e.buckets) + "u}";
    });
    auto number = [](auto v) { return std::to_string(v) + "u"; };
    if (buckets.empty()) buckets.push_back(0);
    writer.Array("std::uint16_t", "kBuckets", buckets, number);
    writer.Array("std::uint16_t", "kNodes", nodes, number);
    writer.Array("std::uint32_t", "kNodeFirstChild", firstChild, number);
    writer.Array("std::uint16_t", "kNodeChars", lastChar, number);
    writer.Array("std::uint16_t", "kNodePhrase", nodePhrase, number);
    writer.Array("std::uint32_t", "kPhraseFormStart", formStart, number);
    writer.Array("std::uint16_t", "kPhraseForms", forms, number);
    out << "const std::uint32_t kNodeCount = " << nodeCount << ";\n"
        << "const std::uint32_t kPhraseCount = " << phraseCount << ";\n"
        << "const std::uint32_t kDataBytes = " << bytes << ";\n\n}  // namespace phrasedata\n";

    std::ofstream file(outPath, std::ios::binary);
    file << out.str();
    if (!file.flush()) throw Failure(std::string(outPath) + ": cannot be written");
    std::printf("BuildPhraseData: %zu words, %zu nodes, %zu phrase forms, %zu bytes of data\n", words.size(),
                nodeCount, phraseCount, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: BuildPhraseData WORDS.TXT OUT.CPP\n");
        return 2;
    }
    try {
        Build(argv[1], argv[2]);
    } catch (const Failure& e) {
        std::fprintf(stderr, "BuildPhraseData: %s\n", e.what());
        return 1;
    }
    return 0;
}
