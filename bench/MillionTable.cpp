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
        int pairs = 127;
        if (n != kFullRecord) {
            lwtm = "No." + std::to_string(n) + " ";
            pairs = 10 + static_cast<int>(random() % 100);
        }
        testsupport::AppendHanzi(lwtm, random, pairs, 0x48);
        record.Set(1, lwtm);
        record.Set(2, "\xD5\xC5\xC8\xFD");  // 张三
        char date[16];
        std::snprintf(date, sizeof date, "%04u%02u%02u", 1990 + n % 30, 1 + n % 12, 1 + n % 28);
        record.Set(3, date);
    };
    testsupport::WriteTable(path, Fields(), kRecords, fill);
}

bool WriteUnlessPresent(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) == FileSize()) return false;
    Write(path);
    return true;
}

}  // namespace milliontable
