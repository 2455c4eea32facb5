// The parallel driver against the conversion of the whole text at once, on texts made to be
// hard where parts meet, for many thread counts and part lengths, written to a regular file
// and through a pipe; the accounts of the parts joined in order against the
// account of the stream (counts, first places, lines and columns across parts and inputs);
// --strict in parallel; its plan; and a failing write.
#include "Converter.h"
#include "CvcodeScan.h"
#include "Exception.h"
#include "Transcoder.h"
#include "Files.h"
#include "TempDir.h"
#include "io/OutputFile.h"
#include "io/SeekableInputs.h"
#include "run/AccountedConverter.h"
#include "run/AccountedTranscoder.h"
#include "text/ParallelText.h"
#include "text/TextMode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using cvconvert::Finding;
using cvscan::Direction;
using testsupport::ReadFile;
using testsupport::TTempDir;
using testsupport::WriteFile;

std::string Whole(Direction d, std::string s) {
    cvscan::ConvertReference(cvscan::CodePageOf(d), s.data(), s.size(), true);
    return s;
}

const char* Name(Direction d) { return d == Direction::GBtoBIG5 ? "gb2big5" : "big52gb"; }

// Where two strings first differ, for a failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return "first difference at byte " + std::to_string(at) + " (lengths " + std::to_string(a.size()) + ", " +
           std::to_string(b.size()) + ")";
}

std::string Repeat(const std::string& unit, std::size_t length) {
    std::string s;
    while (s.size() < length) s += unit;
    s.resize(length);
    return s;
}

// What a conversion gave: the bytes written, and its account with the inputs it met.
struct Converted {
    std::string bytes;
    Account account;
    TextInputs inputs;

    // Where --strict stops: the place of the first finding.
    std::string StopPlace() const { return PlaceInText(*account.StopsAt(), account, inputs); }

    // Each kept finding of both kinds, with its place and bytes, in order: what --report lists.
    std::vector<std::string> Places() const {
        std::vector<std::string> out;
        for (Finding::Kind kind : {Finding::Kind::Blank, Finding::Kind::Passed})
            for (const Placed& p : account.First(kind))
                out.push_back(PlaceInText(p, account, inputs) + " " + std::to_string(p.finding.bytes[0]) +
                              "," + std::to_string(p.finding.bytes[1]));
        return out;
    }
};

enum class Way { ToFile, ThroughPipe, Stream };

class ParallelText : public ::testing::Test {
protected:
    // The text written to files (cut where `cuts` say, each cut making one more input) and
    // converted with `plan` by the driver, to a file that it replaces or through a pipe, or
    // by the stream, keeping an account at `level`.
    Converted Convert(Direction d, const std::string& text, const ParallelPlan& plan, Way way,
                      const std::vector<std::size_t>& cuts = {}, Accounting level = Accounting::None) {
        const AccountedConverter converter(*cvconvert::MakeCharacterConverter(cvscan::CodePageOf(d)));
        return ConvertWith(converter, text, plan, way, cuts, level);
    }

    // ... by the prototype `converter`.
    Converted ConvertWith(const StreamConverter& converter, const std::string& text, const ParallelPlan& plan,
                          Way way, const std::vector<std::size_t>& cuts = {},
                          Accounting level = Accounting::None) {
        std::vector<AnsiString> names;
        std::size_t from = 0;
        for (std::size_t i = 0; i <= cuts.size(); ++i) {
            const std::size_t to = i < cuts.size() ? cuts[i] : text.size();
            names.push_back(dir_.File("in" + std::to_string(i)));
            WriteFile(names.back(), text.substr(from, to - from));
            from = to;
        }
        Converted result{"", Account(level), {}};
        result.account.CountLines(&result.inputs.starts);
        auto convert = [&](Output& out) {
            if (way == Way::Stream)
                return ConvertStream(converter, names, out, result.account, result.inputs);
            const std::optional<SeekableInputs> inputs = SeekableInputs::Open(names);
            ASSERT_TRUE(inputs.has_value());
            ASSERT_EQ(inputs->Size(), text.size());
            for (std::size_t i = 0; i < inputs->Count(); ++i)
                result.inputs.Add(inputs->Name(i), inputs->Start(i));
            ConvertInParallel(converter, *inputs, out, plan, result.account);
        };
        if (way != Way::ThroughPipe) {
            const std::string path = dir_.File("out");
            Output out(path);
            convert(out);
            out.Commit();
            result.bytes = ReadFile(path);
            return result;
        }
        const std::string fifo = dir_.File("pipe");
        std::remove(fifo.c_str());
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::thread reader([&] { result.bytes = ReadFile(fifo); });
        {
            Output out(fifo);
            convert(out);
            out.Commit();
        }
        reader.join();
        return result;
    }

    // Every thread count and part length given, both ways of writing, both directions: the
    // bytes of converting the whole text.
    void ExpectWhole(const std::string& what, const std::string& text, const std::vector<unsigned>& threads,
                     const std::vector<std::size_t>& partSizes) {
        for (Direction d : {Direction::GBtoBIG5, Direction::BIG5toGB}) {
            const std::string expected = Whole(d, text);
            for (std::size_t partSize : partSizes) {
                for (unsigned n : threads) {
                    for (Way way : {Way::ToFile, Way::ThroughPipe}) {
                        const std::string actual = Convert(d, text, {n, partSize}, way).bytes;
                        if (actual != expected) {
                            ADD_FAILURE()
                                << what << ", " << Name(d) << ", " << n << " threads, parts of " << partSize
                                << (way == Way::ThroughPipe ? ", through a pipe: " : ", to a file: ")
                                << FirstDifference(expected, actual);
                            return;
                        }
                    }
                }
            }
        }
    }

    TTempDir dir_;
};

const std::vector<unsigned> kThreads = {1, 2, 3, 4, 5, 8};
const std::vector<std::size_t> kPartSizes = {64, 100, 4096};
// Parts of a few bytes, on short texts: every part meets the ends of others.
const std::vector<std::size_t> kTinyPartSizes = {1, 2, 3};
constexpr std::size_t kShort = 700;

// Hanzi with no byte after which a part may begin: in GB2312 every byte is A1..FE, in Big5
// too; the text stays one part whatever the plan.
TEST_F(ParallelText, ATextWithNoPlaceToCutStaysWhole) {
    for (std::size_t length : {kShort, std::size_t{40000}}) {
        const std::vector<std::size_t>& partSizes = length == kShort ? kTinyPartSizes : kPartSizes;
        ExpectWhole("pairs only", Repeat("\xD6\xD0", length), kThreads, partSizes);
        ExpectWhole("a lone lead, then pairs", "\xB0" + Repeat("\xD6\xD0", length), kThreads, partSizes);
        ExpectWhole("pairs, then a lone lead", Repeat("\xD6\xD0", length) + "\xB0", kThreads, partSizes);
    }
}

// A byte after which parts may begin exactly at the end of each nominal part, one before
// it and one after it; and pairs straddling every nominal boundary.
TEST_F(ParallelText, CutsAtTheBoundariesAndOneByteOffGiveTheWholeText) {
    for (std::size_t partSize : kPartSizes) {
        const std::size_t length = 12 * partSize + 37;
        for (int offset : {-2, -1, 0}) {
            // Pairs, and a line break at partSize * k + offset for each k.
            std::string text = "\xB0" + Repeat("\xD6\xD0", length);
            for (std::size_t k = 1; k * partSize + offset < text.size(); ++k)
                text[k * partSize + offset] = '\n';
            ExpectWhole("a line break at " + std::to_string(offset) + " from each boundary", text, kThreads,
                        {partSize});
        }
        // Each boundary inside a pair (lead byte last before it), with a line break a pair
        // away on both sides.
        std::string straddling = Repeat("\xD6\xD0", length);
        for (std::size_t k = 1; k * partSize + 3 < straddling.size(); ++k) {
            straddling[k * partSize - 1] = '\xB0';
            straddling[k * partSize] = '\xA1';
            straddling[k * partSize - 4] = '\n';
            straddling[k * partSize + 3] = '\n';
        }
        ExpectWhole("pairs across each boundary", straddling, kThreads, {partSize});
        // In Big5, a trail byte 0x40..0x7E ends a pair but is ASCII in GB2312.
        ExpectWhole("Big5 low trails", Repeat("\xA4\x40\xB0\x7E x", length), kThreads, {partSize});
    }
}

TEST_F(ParallelText, TinyTextsAndEmptyInputs) {
    for (const std::string& text :
         {std::string(), std::string("\xD6"), std::string("A"), std::string("\xD6\xD0")})
        ExpectWhole("'" + text + "'", text, kThreads, {1, 64});
    // Inputs of which some are empty, cut inside pairs: one text across them.
    const std::string text = Repeat("\xD6\xD0x\xB0", 4 * 999);
    for (Direction d : {Direction::GBtoBIG5, Direction::BIG5toGB})
        for (Way way : {Way::ToFile, Way::ThroughPipe})
            EXPECT_EQ(Convert(d, text, {4, 100}, way, {0, 1, 1, 501, 502, 1999, text.size()}).bytes,
                      Whole(d, text))
                << Name(d) << (way == Way::ThroughPipe ? " through a pipe" : " to a file");
}

// A random text of bytes of every kind, mostly of the pair range.
std::string RandomText(std::mt19937& rng, std::size_t length) {
    const int kinds[] = {0x0A, 0x20, 0x41, 0x7E, 0x7F, 0x80, 0xA0, 0xA1,
                         0xB0, 0xD0, 0xD6, 0xF7, 0xF8, 0xFE, 0xFF};
    std::uniform_int_distribution<int> pick(0, std::size(kinds) - 1), percent(0, 99);
    std::string text(length, '\0');
    for (char& c : text)
        c = static_cast<char>(percent(rng) < 97 ? kinds[pick(rng)] | 0xA0 : kinds[pick(rng)]);
    return text;
}

std::vector<std::size_t> RandomCuts(std::mt19937& rng, std::size_t length, int count) {
    std::vector<std::size_t> cuts;
    for (int i = 0; i < count; ++i)
        cuts.push_back(std::uniform_int_distribution<std::size_t>(0, length)(rng));
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

// Random text of bytes of every kind, over several inputs cut at random.
TEST_F(ParallelText, RandomTextOverSeveralInputs) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        const std::string text = RandomText(rng, std::uniform_int_distribution<std::size_t>(1, 60000)(rng));
        const std::vector<std::size_t> cuts = RandomCuts(rng, text.size(), 3);
        const unsigned threads = 2 + seed % 7;
        const std::size_t partSize = std::size_t{1} << (seed % 12);
        for (Direction d : {Direction::GBtoBIG5, Direction::BIG5toGB}) {
            for (Way way : {Way::ToFile, Way::ThroughPipe}) {
                const std::string actual = Convert(d, text, {threads, partSize}, way, cuts).bytes;
                const std::string expected = Whole(d, text);
                ASSERT_TRUE(actual == expected)
                    << "seed " << seed << ", " << Name(d) << ", " << threads << " threads, parts of "
                    << partSize << ": " << FirstDifference(expected, actual);
            }
        }
    }
}

// Sparse findings in a text of hanzi with spaces (where parts may begin) and few line breaks,
// so that lines run across many parts and findings lie deep in different ones, over inputs
// cut at random: the parts' accounts, joined in order, give the counts, first places, lines
// and columns of the stream.
TEST_F(ParallelText, TheAccountsOfThePartsGiveTheStreamsPlaces) {
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        std::mt19937 rng(seed);
        std::string text;
        std::uniform_int_distribution<int> percent(0, 9999);
        while (text.size() < 200000) {
            const int p = percent(rng);
            text += p < 3      ? "\xA1\xA1"
                    : p < 6    ? "\x80"
                    : p < 8    ? "\xFF"
                    : p < 20   ? "\n"
                    : p < 1500 ? " "
                               : "\xD6\xD0";
        }
        const std::vector<std::size_t> cuts = RandomCuts(rng, text.size(), 1 + seed % 4);
        for (Direction d : {Direction::GBtoBIG5, Direction::BIG5toGB}) {
            const Converted stream = Convert(d, text, {}, Way::Stream, cuts, Accounting::Places);
            ASSERT_EQ(stream.Places().size(), 2 * Account::kKept) << "the fixture has enough findings";
            for (Way way : {Way::ToFile, Way::ThroughPipe}) {
                const ParallelPlan plan{2 + seed % 6, std::size_t{1024} << (seed % 4)};
                const Converted parts = Convert(d, text, plan, way, cuts, Accounting::Places);
                const std::string what = "seed " + std::to_string(seed) + ", " + Name(d) +
                                         (way == Way::ThroughPipe ? ", through a pipe" : ", to a file");
                EXPECT_TRUE(parts.bytes == stream.bytes) << what;
                EXPECT_EQ(parts.account.Total(), stream.account.Total()) << what;
                EXPECT_EQ(parts.Places(), stream.Places()) << what;
            }
        }
    }
}

// Under --strict the threads stop at the first finding of the text: to a file or a pipe, the
// output holds the bytes before it, converted; the account stops there, as the stream's.
TEST_F(ParallelText, StrictStopsAtTheFirstFindingOfTheText) {
    for (std::size_t first : {std::size_t{405}, std::size_t{1234565}}) {
        std::string text = Repeat("\xD6\xD0\xCE\xC4 text\n", 3300000);
        text[first] = text[1500006] = '\xFF';  // on a letter: a byte in no pair
        const Converted stream =
            Convert(Direction::GBtoBIG5, text, {}, Way::Stream, {700000}, Accounting::Strict);
        ASSERT_NE(stream.account.StopsAt(), nullptr);
        EXPECT_EQ(stream.account.StopsAt()->finding.offset, first);
        EXPECT_TRUE(stream.bytes == Whole(Direction::GBtoBIG5, text).substr(0, first));
        for (Way way : {Way::ToFile, Way::ThroughPipe}) {
            const Converted parts =
                Convert(Direction::GBtoBIG5, text, {4, 4096}, way, {700000}, Accounting::Strict);
            ASSERT_NE(parts.account.StopsAt(), nullptr) << first;
            EXPECT_EQ(parts.StopPlace(), stream.StopPlace()) << first;
            EXPECT_TRUE(parts.bytes == stream.bytes) << first;
        }
    }
}

// A transcoder's output is longer or shorter than its input: its parts are written in order,
// even to a file, and give the bytes, the counts, the places (in the input's bytes) and the
// --strict stop of the stream, for UTF-8 in and out and between UTF-8 and a code page, by
// words and by characters, over inputs cut inside characters.
TEST_F(ParallelText, ATranscodersPartsGiveTheStream) {
    using cvconvert::TextCode;
    using cvconvert::Variant;
    // Simplified text with words across pieces, line breaks, invalid UTF-8, and characters
    // that Big5 lacks.
    const char* pieces[] = {"头发", "前头",   "发生了", "什么",     "喆",           " ",
                            "\n",   "ASCII ", "\xFF",   "\xE5\x96", "\xED\xA0\x80", "，"};
    struct Case {
        Variant variant;
        bool byCharacters;
        TextCode from, to;
    } cases[] = {
        {Variant::S2T, false, TextCode::Utf8, TextCode::Utf8},
        {Variant::S2T, true, TextCode::Utf8, TextCode::Utf8},
        {Variant::S2T, false, TextCode::Utf8, TextCode::Cp950},
        {Variant::T2S, false, TextCode::Utf8, TextCode::Gbk},
    };
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> pick(0, std::size(pieces) - 1), percent(0, 99);
        std::string text;
        while (text.size() < 150000) {
            const int p = pick(rng);
            if (p >= 8 && percent(rng) < 97) continue;  // invalid bytes are rare
            text += pieces[p];
        }
        const std::vector<std::size_t> cuts = RandomCuts(rng, text.size(), 1 + seed % 3);
        const Case& c = cases[seed % std::size(cases)];
        const AccountedTranscoder transcoder(
            *cvconvert::MakeTranscoder(c.variant, c.byCharacters, c.from, c.to));
        for (Accounting level : {Accounting::Places, Accounting::Strict}) {
            const Converted stream = ConvertWith(transcoder, text, {}, Way::Stream, cuts, level);
            ASSERT_GE(stream.Places().size(), level == Accounting::Strict ? 1 : Account::kKept)
                << "the fixture has enough findings";
            for (Way way : {Way::ToFile, Way::ThroughPipe}) {
                const ParallelPlan plan{2 + seed % 5, std::size_t{512} << (seed % 4)};
                const Converted parts = ConvertWith(transcoder, text, plan, way, cuts, level);
                const std::string what = "seed " + std::to_string(seed) +
                                         (level == Accounting::Strict ? ", strict" : ", places") +
                                         (way == Way::ThroughPipe ? ", through a pipe" : ", to a file");
                EXPECT_TRUE(parts.bytes == stream.bytes)
                    << what << ": " << FirstDifference(stream.bytes, parts.bytes);
                if (level == Accounting::Strict) {  // what lies past the stop is not counted alike
                    EXPECT_EQ(parts.StopPlace(), stream.StopPlace()) << what;
                    continue;
                }
                EXPECT_EQ(parts.account.Total(), stream.account.Total()) << what;
                EXPECT_EQ(parts.Places(), stream.Places()) << what;
            }
        }
    }
}

// A write that fails stops every thread; the failure names the output.
TEST_F(ParallelText, AFailedWriteStopsTheRunAndIsRaised) {
    const std::string path = dir_.File("in");
    WriteFile(path, Repeat("\xD6\xD0\n", 1 << 20));
    const std::optional<SeekableInputs> text = SeekableInputs::Open({path});
    ASSERT_TRUE(text.has_value());
    const AccountedConverter converter(*cvconvert::MakeCharacterConverter(cvscan::CodeSet::CP936));
    Output full("/dev/full");
    Account account;
    try {
        ConvertInParallel(converter, *text, full, {8, 64 << 10}, account);
        FAIL() << "no failure raised";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "/dev/full: No space left on device");
    }
}

// Standard input or a named pipe is no text to read at offsets: it is read as a stream.
TEST_F(ParallelText, OnlyRegularFilesAreReadAtOffsets) {
    const std::string fifo = dir_.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string file = dir_.File("file");
    WriteFile(file, "abc");
    EXPECT_FALSE(
        SeekableInputs::Open({file, fifo}).has_value());  // without opening (and so waiting on) the pipe
    EXPECT_FALSE(SeekableInputs::Open({dir_.File("")}).has_value());  // a folder
    EXPECT_FALSE(SeekableInputs::Open({dir_.File("missing")}).has_value());
    EXPECT_EQ(SeekableInputs::Open({file, file})->Size(), 6u);
}

// The way in for text mode takes regular files that pay for threads, and leaves the rest,
// unread, to the stream.
TEST_F(ParallelText, TextModeHandsOverRegularFilesOnly) {
    const std::string text = Repeat("\xD6\xD0\xCE\xC4\n", 2 << 20);
    const std::string file = dir_.File("in");
    WriteFile(file, text);
    const std::string fifo = dir_.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const AccountedConverter converter(*cvconvert::MakeCharacterConverter(cvscan::CodeSet::CP936));
    {
        Output out(dir_.File("out"));
        Account account;
        TextInputs inputs;
        EXPECT_FALSE(TryConvertInParallel(converter, {file}, 1u, out, account, inputs));  // -j 1
        EXPECT_FALSE(
            TryConvertInParallel(converter, {file, fifo}, 4u, out, account, inputs));  // a pipe among them
        EXPECT_FALSE(TryConvertInParallel(converter, {dir_.File("")}, 4u, out, account, inputs));  // a folder
        EXPECT_TRUE(inputs.names.empty());
        EXPECT_TRUE(TryConvertInParallel(converter, {file}, 4u, out, account, inputs));
        EXPECT_EQ(inputs.names, std::vector<AnsiString>{file});
        out.Commit();
    }
    EXPECT_TRUE(ReadFile(dir_.File("out")) == Whole(Direction::GBtoBIG5, text));
}

TEST(ParallelPlan, ThreadsAndPartsForTheText) {
    struct Case {
        std::optional<unsigned> jobs;
        std::uint64_t size;
        unsigned threads;
        std::size_t partSize;
    } cases[] = {
        {1, 1ull << 30, 1, 0},                // -j 1: a stream
        {std::nullopt, 0, 1, 0},              // nothing to share
        {std::nullopt, 1 << 20, 1, 0},        // too short to pay for a second thread
        {4, 8 << 20, 4, 512 << 10},           // a quarter of each thread's share
        {8, 1 << 20, 8, 128 << 10},           // parts no shorter than 128 KiB
        {8, 300 << 10, 3, 128 << 10},         // at most a thread a part
        {3, 128 << 10, 1, 0},                 // one part: a stream
        {1000, 4ull << 30, 1000, 512 << 10},  // parts no longer than 512 KiB
        {3, 5 << 20, 3, 256 << 10},           // 5 MiB / 12, rounded down to a power of two
    };
    for (const Case& c : cases) {
        const ParallelPlan plan = PlanParallel(c.jobs, c.size);
        EXPECT_EQ(plan.threads, c.threads) << c.size;
        if (c.threads > 1) {
            EXPECT_EQ(plan.partSize, c.partSize) << c.size;
        }
    }
    // Without -j, at most one thread for each 8 MiB of text.
    EXPECT_LE(PlanParallel(std::nullopt, 24 << 20).threads, 3u);
}

}  // namespace
