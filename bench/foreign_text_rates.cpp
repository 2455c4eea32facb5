// How cvconv's test of text that looks like UTF-8 (cli/run/ForeignText.h) decides on a corpus
// of texts, each as text mode takes an input: its first 64 KiB, cut when it is longer. Reads
// the corpus on standard input, one record after another: a line "DIRECTION KIND NAME LENGTH"
// (DIRECTION gb2big5 or big52gb, KIND a word such as real-file or utf8-message, NAME without
// blanks) and then LENGTH bytes of text. Prints, for each direction and kind, how many texts
// were refused of how many, and then the name of every refused text of a kind that begins
// with "real" ("refused DIRECTION KIND NAME"). bench/foreign_text_rates.py makes the corpus.
#include "run/ForeignText.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

int main() {
    std::ios::sync_with_stdio(false);
    std::map<std::pair<std::string, std::string>, std::pair<std::uint64_t, std::uint64_t>> counts;
    std::vector<std::string> refusedReal;
    std::string direction, kind, name, text;
    std::size_t length = 0;
    while (std::cin >> direction >> kind >> name >> length) {
        std::cin.get();  // the line's end
        text.resize(length);
        if (!std::cin.read(text.data(), static_cast<std::streamsize>(length))) {
            std::fprintf(stderr, "foreign_text_rates: %s is cut short\n", name.c_str());
            return 1;
        }
        const auto d = direction == "big52gb" ? cvscan::Direction::BIG5toGB : cvscan::Direction::GBtoBIG5;
        ForeignTextCheck check(cvscan::CodePageOf(d));
        const bool cut = length > kForeignTextSample;
        check.Add(text.data(), cut ? kForeignTextSample : length, cut);
        auto& [refused, total] = counts[{direction, kind}];
        ++total;
        if (check.LooksLikeUtf8()) {
            ++refused;
            if (kind.starts_with("real")) refusedReal.push_back(direction + " " + kind + " " + name);
        }
    }
    for (const auto& [key, value] : counts)
        std::printf("%s %s %llu %llu\n", key.first.c_str(), key.second.c_str(),
                    static_cast<unsigned long long>(value.first),
                    static_cast<unsigned long long>(value.second));
    for (const std::string& r : refusedReal) std::printf("refused %s\n", r.c_str());
    return 0;
}
