// The commit record's bytes: what is written is read back the same, whatever bytes the names
// hold; a record cut short anywhere or damaged in any byte is told from a whole one; a record
// that would reach outside the table's folder is refused however well it is made.
#include "CommitRecord.h"

#include <gtest/gtest.h>

namespace {

TCommitRecord Sample() {
    TCommitRecord r;
    r.files = {{".paper.dbt.cvconv-a1B2c3", "paper.dbt", ".paper.dbt.commit-old", 2049, 1234567},
               {".paper 100%.cpg.new", "paper 100%.cpg", "", 2049, 42},
               {".\xE8\xAB\x96\xE6\x96\x87.dbf\n\t", "\xE8\xAB\x96\xE6\x96\x87.dbf", ".kept\x7F",
                18446744073709551615ull, 7}};
    return r;
}

bool Same(const TCommitRecord& a, const TCommitRecord& b) {
    if (a.rollingBack != b.rollingBack || a.files.size() != b.files.size()) return false;
    for (std::size_t i = 0; i < a.files.size(); ++i) {
        const auto &x = a.files[i], &y = b.files[i];
        if (x.temporary != y.temporary || x.target != y.target || x.kept != y.kept || x.device != y.device ||
            x.inode != y.inode)
            return false;
    }
    return true;
}

TEST(CommitRecord, WhatIsWrittenIsReadBack) {
    for (bool rollingBack : {false, true}) {
        TCommitRecord r = Sample();
        r.rollingBack = rollingBack;
        const std::string bytes = FormatCommitRecord(r);
        const auto back = ParseCommitRecord(bytes);
        ASSERT_TRUE(back) << bytes;
        EXPECT_TRUE(Same(*back, r)) << bytes;
        EXPECT_EQ(bytes.find('\t'), std::string::npos) << "control bytes are escaped";
        EXPECT_EQ(bytes[kCommitStateOffset], rollingBack ? kCommitRollingBack : kCommitGoingForward);
    }
}

TEST(CommitRecord, MarkingItRollingBackInPlaceIsReadAsSuch) {
    std::string bytes = FormatCommitRecord(Sample());
    bytes[kCommitStateOffset] = kCommitRollingBack;
    const auto back = ParseCommitRecord(bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->rollingBack);
}

TEST(CommitRecord, ARecordCutShortOrDamagedAnywhereIsRefused) {
    const std::string bytes = FormatCommitRecord(Sample());
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(ParseCommitRecord(bytes.substr(0, n))) << "cut to " << n << " bytes";
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        for (unsigned char flip : {0x01, 0x20, 0x80}) {
            std::string damaged = bytes;
            damaged[at] = static_cast<char>(damaged[at] ^ flip);
            const auto back = ParseCommitRecord(damaged);
            // The state byte alone is outside the checksum: it may only become the other state.
            if (at == kCommitStateOffset && back)
                EXPECT_TRUE(damaged[at] == kCommitRollingBack || damaged[at] == kCommitGoingForward);
            else
                EXPECT_FALSE(back) << "byte " << at << " ^ " << int(flip);
        }
    }
    EXPECT_FALSE(ParseCommitRecord(bytes + "file 1 2 a b -\n")) << "a line after the checksum";
}

TEST(CommitRecord, NamesOutsideTheFolderAreRefused) {
    for (const char* bad : {"../paper.dbf", "sub/paper.dbf", "/etc/passwd", ".", "..", ""}) {
        for (int where = 0; where < 3; ++where) {
            TCommitRecord r = Sample();
            (where == 0 ? r.files[0].temporary : where == 1 ? r.files[0].target : r.files[0].kept) = bad;
            if (where == 2 && std::string(bad).empty()) continue;  // no kept file: allowed
            EXPECT_FALSE(ParseCommitRecord(FormatCommitRecord(r))) << bad << " as name " << where;
        }
    }
    TCommitRecord none;
    EXPECT_FALSE(ParseCommitRecord(FormatCommitRecord(none))) << "a record of no file";
}

}  // namespace
