#include "TestSupport.h"

namespace enginetest {

std::string RecordBytes(const std::vector<TFieldLayout>& fields, const std::vector<std::string>& values,
                        bool deleted) {
    dbftestdata::TRecord record(fields);
    record.SetDeleted(deleted);
    for (std::size_t i = 0; i < fields.size() && i < values.size(); ++i) record.Set(i, values[i]);
    return record.Bytes();
}

std::string TableBytes(const std::vector<TFieldLayout>& fields, const std::vector<std::string>& records,
                       std::uint8_t version, std::uint8_t languageDriver) {
    const int recordLength = dbftestdata::RecordLength(fields);
    std::string out =
        dbftestdata::HeaderBytes(fields, static_cast<std::uint32_t>(records.size()),
                                 {.version = version, .year = 2024, .languageDriver = languageDriver});
    for (std::string r : records) {
        r.resize(static_cast<std::size_t>(recordLength), ' ');
        out += r;
    }
    out += '\x1A';
    return out;
}

}  // namespace enginetest
