/*
 * Generates two large dBASE tables record by record through a fill callback, and skips the work
 * when files of the expected size already exist. Each field list serves both the writer and the
 * size calculation, so the two agree, and its order gives the indexes used in the callbacks. Only
 * sizes are compared: after a change to the contents that keeps the size, kept files must be
 * deleted to be regenerated.
 */
#include "MillionTable.h"

#include <cstdio>
#include <random>
#include <sys/stat.h>

namespace milliontable {

const std::vector<testsupport::TFieldSpec>& Fields() {
    static const std::vector<testsupport::TFieldSpec> fields = {
        {"ID", 'N', 7}, {"LWTM", 'C', kLwtm}, {"AUTHOR", 'C', 12}, {"PUBDATE", 'D', 8}};
    return fields;
}

std::uint64_t FileSize() { return testsupport::TableFileSize(Fields(), kRecords); }

void Write(const std::string& path) {
    std::mt19937 random(20240103);
    const auto fill = [&](std::uint32_t index, testsupport::TRecord& record) {
        const std::uint32_t n = index + 1;
        record.SetRight(0, std::to_string(n));
        std::string lwtm;
        // 127 two-byte pairs fill the 254 bytes of LWTM exactly, so the full record has no room
        // for a prefix. Elsewhere the longest text is 11 + 2 * 109 = 229 bytes.
        int pairs = 127;
        if (n != kFullRecord) {
            lwtm = "No." + std::to_string(n) + " ";
            pairs = 10 + static_cast<int>(random() % 100);
        }
        testsupport::AppendHanzi(lwtm, random, pairs, 0x48);
        record.Set(1, lwtm);
        record.Set(2, "\xD5\xC5\xC8\xFD");  // 张三
        char date[16];
        // Days stop at 28, so the date is valid in every month; record 1 gets 19910202.
        std::snprintf(date, sizeof date, "%04u%02u%02u", 1990 + n % 30, 1 + n % 12, 1 + n % 28);
        record.Set(3, date);
    };
    testsupport::WriteTable(path, Fields(), kRecords, fill);
}

namespace {

bool HasSize(const std::string& path, std::uint64_t size) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) == size;
}

}  // namespace

bool WriteUnlessPresent(const std::string& path) {
    if (HasSize(path, FileSize())) return false;
    Write(path);
    return true;
}

const std::vector<testsupport::TFieldSpec>& MemoFields() {
    static const std::vector<testsupport::TFieldSpec> fields = {
        {"ID", 'N', 8}, {"LWTM", 'C', 100}, {"NOTES", 'M', 10}};
    return fields;
}

std::uint64_t MemoTableSize() { return testsupport::TableFileSize(MemoFields(), kRecords); }

std::uint64_t MemoFileSize() { return testsupport::MemoFileSize(kRecords); }

// Expects a path ending in a dot and three letters, as the last four characters are replaced.
std::string MemoFileOf(const std::string& path) { return path.substr(0, path.size() - 4) + ".dbt"; }

void WriteMemoTable(const std::string& path) {
    std::mt19937 random(20260419);
    testsupport::MemoWriter memos(MemoFileOf(path));
    const auto fill = [&](std::uint32_t index, testsupport::TRecord& record) {
        const std::string number = std::to_string(index + 1);
        record.SetRight(0, number);
        std::string lwtm = "No." + number + " ";
        // At most 44 pairs after an 11-byte prefix make 99 bytes, within the field's 100.
        testsupport::AppendHanzi(lwtm, random, 20 + static_cast<int>(random() % 25), 0x48);
        record.Set(1, lwtm);
        std::string notes = "No." + number + " abstract, " + std::to_string(1990 + index % 30) + ": ";
        testsupport::AppendHanzi(notes, random, 85 + static_cast<int>(random() % 20), 0x48);
        // The memo is stored while its record is being filled, so the number Add returns can go
        // straight into NOTES.
        record.SetRight(2, std::to_string(memos.Add(notes)));
    };
    testsupport::WriteTable(path, MemoFields(), kRecords, fill, {.version = 0x83, .languageDriver = 0x7A});
    // Comes after WriteTable, whose callback adds the memos.
    memos.Finish();
}

bool WriteMemoTableUnlessPresent(const std::string& path) {
    // Either file missing or of another size rewrites both, since the table's NOTES refer into the
    // memo file.
    if (HasSize(path, MemoTableSize()) && HasSize(MemoFileOf(path), MemoFileSize())) return false;
    WriteMemoTable(path);
    return true;
}

}  // namespace milliontable
