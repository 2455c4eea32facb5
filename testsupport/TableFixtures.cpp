/*
 * Builds dBASE tables and memo files byte by byte. HeaderBytes lays out the table header, and
 * TRecord keeps one record's bytes at offsets computed from the field widths. WriteTable and the
 * TableBytes that takes a filler reuse a single TRecord, clearing it before each call of the
 * filler. Files grow under a .part name and are renamed at the end. MemoWriter gathers memos in
 * chunk_ through Add and needs one closing Finish, which goes back to the start to write the
 * header.
 */
#include "TableFixtures.h"

#include "Exception.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace testsupport {

namespace {

// Overwrites bytes in place and never grows the string, so it must already reach at + size. The
// value 97 in two bytes becomes 61 00.
void PutLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Writes records in chunks of about a megabyte.
constexpr std::size_t kChunk = 1 << 20;

}  // namespace

int RecordLength(const std::vector<TFieldSpec>& fields) {
    int length = 1;
    for (const TFieldSpec& f : fields) length += f.width;
    return length;
}

std::string HeaderBytes(const std::vector<TFieldSpec>& fields, std::uint32_t records,
                        const THeaderInfo& info) {
    // Two fields give 32 + 64 + 1 = 97 bytes; RecordRange later reads this number back to find the
    // first record.
    const std::size_t headerLength = 32 + 32 * fields.size() + 1;
    std::string header(headerLength, '\0');
    header[0] = static_cast<char>(info.version);
    // The year is kept in one byte as the distance from 1900: 2026 becomes 126.
    header[1] = static_cast<char>(info.year - 1900);
    header[2] = static_cast<char>(info.month);
    header[3] = static_cast<char>(info.day);
    PutLittleEndian(header, 4, records, 4);
    PutLittleEndian(header, 8, static_cast<std::uint32_t>(headerLength), 2);
    PutLittleEndian(header, 10, static_cast<std::uint32_t>(RecordLength(fields)), 2);
    header[29] = static_cast<char>(info.languageDriver);
    std::size_t at = 32;
    for (const TFieldSpec& f : fields) {
        // At most 10 bytes are copied into a header filled with zeros, so a zero byte follows even
        // the longest name.
        f.name.copy(&header[at], 10);
        header[at + 11] = f.type;
        header[at + 16] = static_cast<char>(f.width & 0xFF);
        header[at + 17] = static_cast<char>(f.decimals);
        at += 32;
    }
    header[at] = 0x0D;
    return header;
}

// The product is taken in 64 bits, as records times length can pass 4 GiB. Fields of widths 10 and
// 8 make records of 19 bytes, so three of them take 97 + 57 + 1 = 155.
std::uint64_t TableFileSize(const std::vector<TFieldSpec>& fields, std::uint32_t records) {
    return 32 + 32 * fields.size() + 1 +
           std::uint64_t{records} * static_cast<std::uint64_t>(RecordLength(fields)) + 1;
}

TRecord::TRecord(const std::vector<TFieldSpec>& fields)
    : bytes_(static_cast<std::size_t>(RecordLength(fields)), ' ') {
    // Offset 0 is the deletion flag, so widths 10 and 8 give offsets 1 and 11.
    std::size_t at = 1;
    for (const TFieldSpec& f : fields) {
        offsets_.push_back(at);
        widths_.push_back(static_cast<std::size_t>(f.width));
        at += static_cast<std::size_t>(f.width);
    }
}

void TRecord::Set(std::size_t index, std::string_view value) {
    // at() throws std::out_of_range for a bad index, which covers the unchecked offsets_[index]
    // below. Both replacements keep the length, so later fields never shift.
    const std::size_t width = widths_.at(index);
    const std::size_t n = std::min(value.size(), width);
    bytes_.replace(offsets_[index], n, value.substr(0, n));
    bytes_.replace(offsets_[index] + n, width - n, width - n, ' ');
}

// In a width of 5, "42" becomes three blanks and 42. A longer value keeps its first bytes, so
// "123456" becomes 12345.
void TRecord::SetRight(std::size_t index, std::string_view value) {
    const std::size_t width = widths_.at(index);
    const std::size_t n = std::min(value.size(), width);
    bytes_.replace(offsets_[index], width - n, width - n, ' ');
    bytes_.replace(offsets_[index] + width - n, n, value.substr(0, n));
}

// Blanks the deletion flag too, so a record marked deleted does not pass its mark on to the next
// one.
void TRecord::Clear() { bytes_.assign(bytes_.size(), ' '); }

void WriteTable(const std::string& path, const std::vector<TFieldSpec>& fields, std::uint32_t records,
                const TRecordFiller& fill, const THeaderInfo& info) {
    const std::string partial = path + ".part";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    // Removes the partial file and returns the exception for the caller to throw.
    const auto failed = [&](const char* what) {
        std::remove(partial.c_str());
        return Exception(path + ": cannot " + what + " the table (written first as " + partial +
                         "); is its folder there, with room?");
    };
    if (!out) throw failed("create");
    out << HeaderBytes(fields, records, info);
    TRecord record(fields);
    std::string chunk;
    // A chunk is below kChunk before a record is added, so room for one record more spares any
    // reallocation.
    chunk.reserve(kChunk + record.Bytes().size());
    for (std::uint32_t i = 0; i < records; ++i) {
        record.Clear();
        fill(i, record);
        chunk += record.Bytes();
        if (chunk.size() >= kChunk) {
            out << chunk;
            chunk.clear();
        }
    }
    out << chunk << '\x1A';
    out.close();
    // Stream errors stick, so this one check after close covers the header, every chunk and the
    // final flush. It must come before the rename, or a cut-off table would replace the one at
    // path.
    if (!out) throw failed("write");
    if (std::rename(partial.c_str(), path.c_str()) != 0) throw failed("rename");
}

std::string TableBytes(const std::vector<TFieldSpec>& fields, std::uint32_t records,
                       const TRecordFiller& fill, const THeaderInfo& info) {
    std::string bytes = HeaderBytes(fields, records, info);
    TRecord record(fields);
    bytes.reserve(bytes.size() + record.Bytes().size() * records + 1);
    for (std::uint32_t i = 0; i < records; ++i) {
        record.Clear();
        fill(i, record);
        bytes += record.Bytes();
    }
    bytes += '\x1A';
    return bytes;
}

std::string RecordBytes(const std::vector<TFieldSpec>& fields, const std::vector<std::string>& values,
                        bool deleted) {
    TRecord record(fields);
    record.SetDeleted(deleted);
    // Stops at the shorter of the two lists: fields without a value stay blank, and surplus values
    // are ignored.
    for (std::size_t i = 0; i < fields.size() && i < values.size(); ++i) record.Set(i, values[i]);
    return record.Bytes();
}

std::string TableBytes(const std::vector<TFieldSpec>& fields, const std::vector<std::string>& records,
                       std::uint8_t version, std::uint8_t languageDriver) {
    const std::size_t recordLength = static_cast<std::size_t>(RecordLength(fields));
    std::string out = HeaderBytes(fields, static_cast<std::uint32_t>(records.size()),
                                  {.version = version, .year = 2024, .languageDriver = languageDriver});
    // Taken by value, as resize changes it.
    for (std::string r : records) {
        r.resize(recordLength, ' ');
        out += r;
    }
    out += '\x1A';
    return out;
}

TByteRange RecordRange(std::string_view header, std::uint32_t index) {
    const auto byte = [&](std::size_t at) {
        // Going through unsigned char keeps a byte such as 0xE0 from being sign-extended. A header
        // shorter than 12 bytes makes at() throw.
        return static_cast<std::uint64_t>(static_cast<unsigned char>(header.at(at)));
    };
    // The shift binds tighter than the or. With lengths 97 and 19, record 2 starts at 97 + 38 =
    // 135.
    const std::uint64_t headerLength = byte(8) | byte(9) << 8, recordLength = byte(10) | byte(11) << 8;
    return {headerLength + index * recordLength, recordLength};
}

std::string MemoHeader(TMemoKind kind, std::uint32_t blockSize) {
    std::string h(512, '\0');
    if (kind == TMemoKind::FoxPro) {
        // The header's 512 bytes counted in blocks, which is the first free block: 64 gives 8. A
        // blockSize of 0 would divide by zero.
        h[3] = static_cast<char>(512 / blockSize);
        h[6] = static_cast<char>(blockSize >> 8);
        h[7] = static_cast<char>(blockSize & 0xFF);
    } else {
        // Block 0 is the header, so the first free block is 1.
        h[0] = 1;
        if (kind == TMemoKind::DBase4) {
            h[20] = static_cast<char>(blockSize & 0xFF);
            h[21] = static_cast<char>(blockSize >> 8);
        }
    }
    return h;
}

MemoWriter::MemoWriter(std::string path) : path_(std::move(path)), partial_(path_ + ".part") {
    file_ = std::fopen(partial_.c_str(), "wb");
    if (file_ == nullptr)
        throw Exception(path_ + ": cannot create the memo file (written first as " + partial_ +
                        "); is its folder there?");
    // These zeros keep block 0 free, so that the first memo lands in block 1, where nextBlock_
    // starts.
    chunk_.assign(kBlockSize, '\0');  // the header, written at the end
}

MemoWriter::~MemoWriter() {
    // Finish sets file_ to null once it has closed the file, so only an unfinished one is removed
    // here.
    if (file_ == nullptr) return;
    std::fclose(file_);
    std::remove(partial_.c_str());
}

std::uint32_t MemoWriter::Add(std::string_view text) {
    if (text.empty()) return 0;
    const std::uint32_t block = nextBlock_;
    chunk_ += text;
    chunk_ += "\x1A\x1A";
    // Rounds the text and its two end marks up to whole blocks. A text of 510 bytes fills one
    // block exactly; 511 bytes need two, with 511 more marks as padding.
    const std::size_t padded = (text.size() + 2 + kBlockSize - 1) / kBlockSize * kBlockSize;
    chunk_.append(padded - text.size() - 2, '\x1A');
    nextBlock_ += static_cast<std::uint32_t>(padded / kBlockSize);
    if (chunk_.size() >= kChunk) Flush();
    return block;
}

void MemoWriter::Flush() {
    // After a failed write file_ stays open, which leaves closing and removing to the destructor.
    if (std::fwrite(chunk_.data(), 1, chunk_.size(), file_) != chunk_.size())
        throw Exception(path_ + ": cannot write the memo file (written first as " + partial_ +
                        "); is there room?");
    chunk_.clear();
}

void MemoWriter::Finish() {
    // The memos must go out before the seek, because the header takes over chunk_ and is written
    // at position 0. The header is exactly one block, so it overwrites the zeros and nothing else.
    Flush();
    std::string header(kBlockSize, '\0');
    PutLittleEndian(header, 0, nextBlock_, 4);
    header[16] = 0x03;  // dBASE III
    chunk_ = header;
    if (std::fseek(file_, 0, SEEK_SET) != 0) throw Exception(path_ + ": cannot write the memo file's header");
    Flush();
    const bool closed = std::fclose(file_) == 0;
    // Cleared whether or not fclose succeeded, since the stream may not be closed twice. The
    // destructor then does nothing, so a failure below removes the partial file itself.
    file_ = nullptr;
    if (!closed || std::rename(partial_.c_str(), path_.c_str()) != 0) {
        std::remove(partial_.c_str());
        throw Exception(path_ + ": cannot put the memo file in its place (written first as " + partial_ +
                        ")");
    }
}

// Each draw has its own statement, which fixes their order. As a divisor, rows must be above 0.
void AppendHanzi(AnsiString& text, std::mt19937& random, int pairs, int rows) {
    for (int k = 0; k < pairs; ++k) {
        text += static_cast<char>(0xB0 + random() % static_cast<unsigned>(rows));
        text += static_cast<char>(0xA1 + random() % 94);
    }
}

}  // namespace testsupport
