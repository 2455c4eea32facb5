// The memo file read in windows: every memo that a record points at is given once, by the
// window it begins in, with its bytes where they lie (also one that crosses a window's edge)
// or, longer than a window, without them; the windows' own bytes follow one another to the
// end of the file; a pointer into another memo is damage.
#include "DbfTable.h"
#include "TableFixtures.h"
#include "TempDir.h"
#include "table/memo/MemoWindows.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::MemoWriter;

// A dBASE III table whose records point at the memos of `texts`, in order, and at `extra`
// blocks besides (when not 0).
struct MemoTable {
    MemoTable(const std::vector<std::string>& texts, std::vector<std::uint32_t> extra = {}) {
        const std::string table = dir.File("t.dbf");
        MemoWriter memo(dir.File("t.dbt"));
        std::vector<std::uint32_t> pointers;
        for (const std::string& text : texts) {
            pointers.push_back(memo.Add(text));
            blocks[pointers.back()] = text;
        }
        memo.Finish();
        pointers.insert(pointers.end(), extra.begin(), extra.end());
        testsupport::WriteTable(
            table, {{"NOTES", 'M', 10}}, static_cast<std::uint32_t>(pointers.size()),
            [&](std::uint32_t i, testsupport::TRecord& r) { r.SetRight(0, std::to_string(pointers[i])); },
            {.version = 0x83});
        t = TDbfTable::Open(table, TDbfTable::TMode::ReadOnly);
        starts = std::make_unique<MemoStarts>(*t->Memo(), t->Memo()->Size(), 1);
        for (std::uint32_t block : pointers) starts->Add(0, block);
    }

    testsupport::TTempDir dir;
    std::map<std::uint32_t, std::string> blocks;  // the memos written, by their first block
    std::unique_ptr<TDbfTable> t;
    std::unique_ptr<MemoStarts> starts;
};

// A text of `n` bytes that differs from block to block.
std::string Text(std::size_t n, char seed) {
    std::string text(n, ' ');
    for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + (seed + i / 7) % 26);
    return text;
}

TEST(MemoWindows, EveryMemoOnceFromTheWindowItBeginsInAndTheWindowsBytesFollowOneAnother) {
    // Windows are 512 blocks of 512 bytes: memos of one and of three blocks, so that some
    // cross a window's edge, and one of 300 KiB, longer than a window.
    std::vector<std::string> texts;
    for (int i = 0; i < 700; ++i)
        texts.push_back(Text(i % 5 == 0 ? 1200 : 100 + i % 300, static_cast<char>(i)));
    texts.push_back(Text(300u << 10, 'q'));
    for (int i = 0; i < 200; ++i) texts.push_back(Text(50, static_cast<char>(i)));
    MemoTable m(texts);
    const MemoWindows windows(*m.t->Memo(), *m.starts);
    ASSERT_GT(windows.Count(), 3u);

    MemoWindowReader reader(windows);
    std::vector<char> buffer(windows.BufferSize());
    std::map<std::uint64_t, std::string> seen;
    bool crossed = false, streamed = false;
    std::uint64_t next = 0;  // the first byte that no window has given
    for (std::uint64_t w = 0; w < windows.Count(); ++w) {
        reader.Read(w, buffer.data());
        EXPECT_EQ(reader.From(), next) << "window " << w;
        next = reader.To();
        while (const auto memo = reader.Next()) {
            EXPECT_EQ(memo->field, 0u);
            EXPECT_TRUE(memo->extent.text);
            EXPECT_FALSE(seen.count(memo->block)) << memo->block;
            const std::uint64_t end = memo->extent.offset + memo->extent.length;
            crossed =
                crossed || (memo->block / windows.BlocksEach() != (end - 1) / 512 / windows.BlocksEach());
            if (memo->bytes != nullptr) {
                seen[memo->block].assign(memo->bytes, static_cast<std::size_t>(memo->extent.length));
                EXPECT_GE(reader.To(), end);
                continue;
            }
            streamed = true;
            MemoText text(windows.Memo(), memo->extent);
            std::string read(static_cast<std::size_t>(memo->extent.length), '\0');
            EXPECT_EQ(text.Read(read.data(), read.size()), read.size());
            EXPECT_TRUE(text.AtEnd());
            seen[memo->block] = read;
            next = end;  // the windows it runs into leave its bytes to it
        }
    }
    EXPECT_TRUE(crossed && streamed) << "the fixture has a memo across an edge and one longer than a window";
    EXPECT_EQ(next, m.starts->FileSize());
    EXPECT_EQ(seen.size(), m.blocks.size());
    for (const auto& [block, text] : m.blocks) EXPECT_EQ(seen[block], text) << "block " << block;
}

TEST(MemoWindows, APointerIntoAnotherMemoIsDamage) {
    MemoTable m({Text(100, 'a'), Text(2000, 'b'), Text(100, 'c')}, {4});  // block 4: inside the memo at 2
    const MemoWindows windows(*m.t->Memo(), *m.starts);
    MemoWindowReader reader(windows);
    std::vector<char> buffer(windows.BufferSize());
    reader.Read(0, buffer.data());
    EXPECT_EQ(reader.Next()->block, 1u);
    EXPECT_THROW(reader.Next(), MemoDamaged);
}

}  // namespace
