// The account of findings: lines and columns across pieces, inputs and ranges joined in
// order; the first findings kept whatever the ranges; what it wants placed; and the converter
// that keeps it, against the placing path of the converters on the whole text.
#include "Converter.h"
#include "PhraseConverter.h"
#include "report/Account.h"
#include "run/AccountedConverter.h"
#include "text/TextPlaces.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using cvconvert::Finding;
using cvconvert::Findings;

// The text of two inputs, "ab\ncd" and "\n\nef", with findings (passed bytes) at `findings`,
// kept by accounts of the ranges that `cuts` make, each passed in pieces of `piece` bytes, and
// joined in order: the places of the findings.
std::vector<std::string> PlacesOf(const std::vector<std::size_t>& findings,
                                  const std::vector<std::size_t>& cuts, std::size_t piece) {
    const std::string text = "ab\ncd\n\nef";
    TextInputs inputs;
    inputs.Add("a", 0);
    inputs.Add("b", 5);
    Account joined(Accounting::Places);
    joined.CountLines(&inputs.starts);
    std::vector<std::size_t> ends = cuts;
    ends.push_back(text.size());
    for (std::size_t from = 0, r = 0; r < ends.size(); from = ends[r++]) {
        Account range = joined.ForAnotherRange();
        for (std::size_t at = from; at < ends[r]; at += piece) {
            const std::size_t n = std::min(piece, ends[r] - at);
            Findings met;
            met.base = at;
            for (std::size_t f : findings)
                if (f >= at && f < at + n) met.AddPassed(f - at, static_cast<std::uint8_t>(text[f]));
            range.Add(met);
            range.Pass(text.data() + at, n, at);
        }
        joined.Join(range);
    }
    std::vector<std::string> places;
    for (const Placed& p : joined.First(Finding::Kind::Passed))
        places.push_back(PlaceInText(p, joined, inputs));
    return places;
}

TEST(Account, LinesAndColumnsAreThoseOfTheWholeTextWhateverTheRangesAndPieces) {
    const std::vector<std::size_t> findings = {1, 4, 5, 7, 8};
    const std::vector<std::string> expected = {
        "a:1:2 (offset 1)",  // b
        "a:2:2 (offset 4)",  // d
        "b:1:1 (offset 0)",  // the line feed that begins the second input
        "b:3:1 (offset 2)",  // e
        "b:3:2 (offset 3)",  // f
    };
    for (std::size_t piece : {1, 2, 3, 100})
        for (const std::vector<std::size_t>& cuts : std::vector<std::vector<std::size_t>>{
                 {}, {1}, {2}, {3}, {5}, {6}, {7}, {1, 2, 3, 4, 5, 6, 7, 8}})
            EXPECT_EQ(PlacesOf(findings, cuts, piece), expected)
                << "pieces of " << piece << ", " << cuts.size() << " cuts";
}

// Records and fields: two accounts of work beside each other (a table's records and its memo
// file) give the first findings of the table in its order.
TEST(Account, TheFirstFindingsAreTheFirstInTableOrderWhateverTheAccounts) {
    auto account = [](std::vector<std::pair<std::uint64_t, std::uint32_t>> places) {
        Account a(Accounting::Places);
        for (auto [record, field] : places) {
            a.Enter(record, field);
            Findings met;
            met.AddBlank(0, 0xA1, 0xA1);
            a.Add(met);
        }
        return a;
    };
    Account records = account({{2, 0}, {3, 0}, {9, 0}, {10, 0}, {11, 0}});
    records.Join(account({{12, 0}}));  // a later range of records: nothing of it is kept
    const Account memos = account({{1, 1}, {3, 1}, {4, 1}});
    records.Join(memos);
    std::vector<std::pair<std::uint64_t, std::uint32_t>> kept;
    for (const Placed& p : records.First(Finding::Kind::Blank)) kept.emplace_back(p.record, p.field);
    EXPECT_EQ(kept,
              (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{1, 1}, {2, 0}, {3, 0}, {3, 1}, {4, 1}}));
    EXPECT_EQ(records.Total().blank, 9u);
}

TEST(Account, WantsPlacesWhileAKindHasRoomAtTheLevelsThatPlace) {
    const cvconvert::Tally blank{0, 1, 0}, passed{0, 0, 1};
    EXPECT_FALSE(Account(Accounting::Counts).WantsPlaces());
    EXPECT_FALSE(Account(Accounting::Counts).WantsPlaces(blank));
    Account full(Accounting::Strict);
    Findings met(Account::kKept);
    for (std::size_t i = 0; i < Account::kKept; ++i) met.AddBlank(2 * i, 0xA1, 0xA1);
    full.Add(met);
    EXPECT_TRUE(full.WantsPlaces());
    EXPECT_FALSE(full.WantsPlaces(blank));
    EXPECT_TRUE(full.WantsPlaces(passed));
    EXPECT_FALSE(full.WantsPlaces({5, 0, 0}));
    ASSERT_NE(full.StopsAt(), nullptr);
    EXPECT_EQ(full.StopsAt()->finding.offset, 0u);
    EXPECT_EQ(Account(Accounting::Places).StopsAt(), nullptr);
}

// A text of hanzi and ASCII with findings here and there, far apart.
std::string SparseText(std::mt19937& rng, std::size_t length, bool big5) {
    std::string text;
    std::uniform_int_distribution<int> percent(0, 9999);
    while (text.size() < length) {
        const int p = percent(rng);
        text += p < 4     ? (big5 ? "\xFA\x40" : "\xA1\xA1")
                : p < 8   ? "\x80"
                : p < 10  ? "\xFF"
                : p < 500 ? " \n"
                          : "\xB0\xA1";
    }
    return text;
}

// Converted piece by piece through an accounted converter at `level`, against the converter's
// placing path on the whole text: the same bytes, counts and first findings.
void ExpectThePlacingPath(const cvconvert::Converter& prototype, const std::string& text, Accounting level,
                          std::mt19937& rng, const std::string& what) {
    std::string whole = text;
    Findings expected(Account::kKept);
    prototype.Clone()->Convert(whole.data(), whole.size(), true, &expected);

    AccountedConverter converter(prototype);
    Account account(level);
    std::string out;
    std::string carried;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t take = std::min<std::size_t>(text.size() - from, 1 + rng() % 40000);
        std::string piece = carried + text.substr(from, take);
        const std::uint64_t at = from - carried.size();
        from += take;
        const std::size_t done =
            converter.Convert(piece.data(), piece.size(), from == text.size(), at, account);
        out += piece.substr(0, done);
        carried = piece.substr(done);
    }
    ASSERT_TRUE(out == whole) << what;
    EXPECT_EQ(account.Total(), expected.tally()) << what;
    for (Finding::Kind kind : {Finding::Kind::Blank, Finding::Kind::Passed}) {
        const std::vector<Finding>& want = expected.First(kind);
        const std::vector<Placed>& got = account.First(kind);
        const std::size_t n = level >= Accounting::Places ? want.size() : 0;
        ASSERT_EQ(got.size(), n) << what;
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(got[i].finding.offset, want[i].offset) << what << ", finding " << i;
            EXPECT_EQ(got[i].finding.bytes[0], want[i].bytes[0]) << what << ", finding " << i;
            EXPECT_EQ(got[i].finding.bytes[1], want[i].bytes[1]) << what << ", finding " << i;
        }
    }
}

TEST(AccountedConverter, KeepsWhatThePlacingPathFindsAtEveryLevel) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        for (cvscan::Direction d : {cvscan::Direction::GBtoBIG5, cvscan::Direction::BIG5toGB}) {
            const auto converter = cvconvert::MakeCharacterConverter(cvscan::CodePageOf(d));
            const std::string text = SparseText(rng, 300000, d == cvscan::Direction::BIG5toGB);
            for (Accounting level : {Accounting::Counts, Accounting::Places})
                ExpectThePlacingPath(*converter, text, level, rng, "seed " + std::to_string(seed));
        }
        ExpectThePlacingPath(*cvconvert::MakePhraseConverter(), SparseText(rng, 300000, false),
                             Accounting::Places, rng, "phrases, seed " + std::to_string(seed));
    }
}

}  // namespace
