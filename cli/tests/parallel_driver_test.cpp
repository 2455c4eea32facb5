// The parallel driver against the conversion of the whole text at once, on texts made to be
// hard where parts meet, for many thread counts and part lengths, written at places (a
// regular file) and in order (a pipe); its plan; and a failing write.
#include "Converter.h"
#include "CvcodeScan.h"
#include "Exception.h"
#include "FileSpan.h"
#include "OutputFile.h"
#include "ParallelDriver.h"
#include "TempDir.h"
#include "Files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using cvscan::Direction;

using testsupport::ReadFile;
using testsupport::TTempDir;
using testsupport::WriteFile;

std::string Whole(Direction d, std::string s, cvconvert::Findings* findings = nullptr) {
    cvscan::ConvertReference(cvscan::CodePageOf(d), s.data(), s.size(), true, findings);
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

class ParallelDriver : public ::testing::Test {
protected:
    // The text written to files (cut where `cuts` say, each cut making one more input) and
    // converted by the driver with `plan`, to a regular file or through a pipe.
    std::string Convert(Direction d, const std::string& text, const ParallelPlan& plan, bool inOrder,
                        const std::vector<std::size_t>& cuts = {}, cvconvert::Findings* findings = nullptr) {
        std::vector<AnsiString> names;
        std::size_t from = 0;
        for (std::size_t i = 0; i <= cuts.size(); ++i) {
            const std::size_t to = i < cuts.size() ? cuts[i] : text.size();
            names.push_back(dir_.File("in" + std::to_string(i)));
            WriteFile(names.back(), text.substr(from, to - from));
            from = to;
        }
        const std::optional<FileSpan> span = FileSpan::Open(names);
        EXPECT_TRUE(span.has_value());
        EXPECT_EQ(span->Size(), text.size());
        const auto converter = cvconvert::MakeCharacterConverter(cvscan::CodePageOf(d));
        if (!inOrder) {
            const std::string path = dir_.File("out");
            Output out(path);
            EXPECT_TRUE(out.IsSeekable());
            ConvertInParallel(*converter, *span, out, plan, findings);
            out.Commit();
            return ReadFile(path);
        }
        const std::string fifo = dir_.File("pipe");
        std::remove(fifo.c_str());
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::string received;
        std::thread reader([&] { received = ReadFile(fifo); });
        {
            Output out(fifo);
            EXPECT_FALSE(out.IsSeekable());
            ConvertInParallel(*converter, *span, out, plan, findings);
            out.Commit();
        }
        reader.join();
        return received;
    }

    // Every thread count and part length given, both ways of writing, both directions: the
    // bytes of converting the whole text.
    void ExpectWhole(const std::string& what, const std::string& text, const std::vector<unsigned>& threads,
                     const std::vector<std::size_t>& partSizes) {
        for (Direction d : {Direction::GBtoBIG5, Direction::BIG5toGB}) {
            const std::string expected = Whole(d, text);
            for (std::size_t partSize : partSizes) {
                for (unsigned n : threads) {
                    for (bool inOrder : {false, true}) {
                        const std::string actual = Convert(d, text, {n, partSize}, inOrder);
                        if (actual != expected) {
                            ADD_FAILURE() << what << ", " << Name(d) << ", " << n << " threads, parts of "
                                          << partSize << (inOrder ? ", in order: " : ", at places: ")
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

std::string Repeat(const std::string& unit, std::size_t length) {
    std::string s;
    while (s.size() < length) s += unit;
    s.resize(length);
    return s;
}

const std::vector<unsigned> kThreads = {1, 2, 3, 4, 5, 8};
const std::vector<std::size_t> kPartSizes = {64, 100, 4096};
// Parts of a few bytes, on short texts: every part meets the ends of others.
const std::vector<std::size_t> kTinyPartSizes = {1, 2, 3};
constexpr std::size_t kShort = 700;

// Hanzi with no byte after which a part may begin: in GB2312 every byte is A1..FE, in Big5
// too; the text stays one part whatever the plan.
TEST_F(ParallelDriver, ATextWithNoPlaceToCutStaysWhole) {
    for (std::size_t length : {kShort, std::size_t{40000}}) {
        const std::vector<std::size_t>& partSizes = length == kShort ? kTinyPartSizes : kPartSizes;
        ExpectWhole("pairs only", Repeat("\xD6\xD0", length), kThreads, partSizes);
        ExpectWhole("a lone lead, then pairs", "\xB0" + Repeat("\xD6\xD0", length), kThreads, partSizes);
        ExpectWhole("pairs, then a lone lead", Repeat("\xD6\xD0", length) + "\xB0", kThreads, partSizes);
    }
}

// A byte after which parts may begin exactly at the end of each nominal part, one before
// it and one after it; and pairs straddling every nominal boundary.
TEST_F(ParallelDriver, CutsAtTheBoundariesAndOneByteOffGiveTheWholeText) {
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

TEST_F(ParallelDriver, TinyTextsAndEmptyInputs) {
    for (const std::string& text :
         {std::string(), std::string("\xD6"), std::string("A"), std::string("\xD6\xD0")})
        ExpectWhole("'" + text + "'", text, kThreads, {1, 64});
    // Inputs of which some are empty, cut inside pairs: one text across them.
    const std::string text = Repeat("\xD6\xD0x\xB0", 4 * 999);
    for (Direction d : {Direction::GBtoBIG5, Direction::BIG5toGB})
        for (bool inOrder : {false, true})
            EXPECT_EQ(Convert(d, text, {4, 100}, inOrder, {0, 1, 1, 501, 502, 1999, text.size()}),
                      Whole(d, text))
                << Name(d) << (inOrder ? " in order" : " at places");
}

// Random text of bytes of every kind, over several inputs cut at random.
TEST_F(ParallelDriver, RandomTextOverSeveralInputs) {
    const int kinds[] = {0x0A, 0x20, 0x41, 0x7E, 0x7F, 0x80, 0xA0, 0xA1,
                         0xB0, 0xD0, 0xD6, 0xF7, 0xF8, 0xFE, 0xFF};
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        const std::size_t length = std::uniform_int_distribution<std::size_t>(1, 60000)(rng);
        std::string text(length, '\0');
        std::uniform_int_distribution<int> pick(0, std::size(kinds) - 1), percent(0, 99);
        for (char& c : text)
            c = static_cast<char>(percent(rng) < 97 ? kinds[pick(rng)] | 0xA0 : kinds[pick(rng)]);
        std::vector<std::size_t> cuts;
        for (int i = 0; i < 3; ++i)
            cuts.push_back(std::uniform_int_distribution<std::size_t>(0, length)(rng));
        std::sort(cuts.begin(), cuts.end());
        const unsigned threads = 2 + seed % 7;
        const std::size_t partSize = std::size_t{1} << (seed % 12);
        for (Direction d : {Direction::GBtoBIG5, Direction::BIG5toGB}) {
            for (bool inOrder : {false, true}) {
                const std::string actual = Convert(d, text, {threads, partSize}, inOrder, cuts);
                const std::string expected = Whole(d, text);
                ASSERT_TRUE(actual == expected)
                    << "seed " << seed << ", " << Name(d) << ", " << threads << " threads, parts of "
                    << partSize << ": " << FirstDifference(expected, actual);
            }
        }
    }
}

// What each part found is added in the order of the parts: the same counts and first
// places as the conversion of the whole text.
TEST_F(ParallelDriver, FindingsOfThePartsAddUpInOrder) {
    // Blank pairs (A1A1, which has no counterpart), passed bytes (0x80, 0xFF) and hanzi.
    const std::string text = Repeat("\xD6\xD0\xA1\xA1 x\x80\xCE\xC4\n\xFF", 50000);
    for (Direction d : {Direction::GBtoBIG5, Direction::BIG5toGB}) {
        cvconvert::Findings expected(5);
        Whole(d, text, &expected);
        for (bool inOrder : {false, true}) {
            cvconvert::Findings actual(5);
            Convert(d, text, {6, 4096}, inOrder, {}, &actual);
            EXPECT_EQ(actual.tally().converted, expected.tally().converted);
            EXPECT_EQ(actual.tally().blank, expected.tally().blank);
            EXPECT_EQ(actual.tally().passed, expected.tally().passed);
            for (auto kind : {cvconvert::Finding::Kind::Blank, cvconvert::Finding::Kind::Passed}) {
                ASSERT_EQ(actual.First(kind).size(), expected.First(kind).size());
                for (std::size_t i = 0; i < actual.First(kind).size(); ++i)
                    EXPECT_EQ(actual.First(kind)[i].offset, expected.First(kind)[i].offset)
                        << Name(d) << " " << i;
            }
        }
    }
}

// A write that fails stops every thread; the failure names the output.
TEST_F(ParallelDriver, AFailedWriteStopsTheRunAndIsRaised) {
    const std::string path = dir_.File("in");
    WriteFile(path, Repeat("\xD6\xD0\n", 1 << 20));
    const std::optional<FileSpan> span = FileSpan::Open({path});
    ASSERT_TRUE(span.has_value());
    const auto converter = cvconvert::MakeCharacterConverter(cvscan::CodeSet::CP936);
    Output full("/dev/full");
    try {
        ConvertInParallel(*converter, *span, full, {8, 64 << 10});
        FAIL() << "no failure raised";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "/dev/full: No space left on device");
    }
}

// Standard input or a named pipe is no span: it is read as a stream.
TEST_F(ParallelDriver, OnlyRegularFilesMakeASpan) {
    const std::string fifo = dir_.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string file = dir_.File("file");
    WriteFile(file, "abc");
    EXPECT_FALSE(FileSpan::Open({file, fifo}).has_value());  // without opening (and so waiting on) the pipe
    EXPECT_FALSE(FileSpan::Open({dir_.File("")}).has_value());  // a folder
    EXPECT_FALSE(FileSpan::Open({dir_.File("missing")}).has_value());
    EXPECT_EQ(FileSpan::Open({file, file})->Size(), 6u);
}

// The way in for the modes takes regular files that pay for threads, and leaves the rest,
// unread, to the stream.
TEST_F(ParallelDriver, ModesHandOverRegularFilesOnly) {
    const std::string text = Repeat("\xD6\xD0\xCE\xC4\n", 2 << 20);
    const std::string file = dir_.File("in");
    WriteFile(file, text);
    const std::string fifo = dir_.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto converter = cvconvert::MakeCharacterConverter(cvscan::CodeSet::CP936);
    {
        Output out(dir_.File("out"));
        EXPECT_FALSE(TryConvertInParallel(*converter, {file}, 1u, out));           // -j 1
        EXPECT_FALSE(TryConvertInParallel(*converter, {file, fifo}, 4u, out));     // a pipe among them
        EXPECT_FALSE(TryConvertInParallel(*converter, {dir_.File("")}, 4u, out));  // a folder
        EXPECT_TRUE(TryConvertInParallel(*converter, {file}, 4u, out));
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
