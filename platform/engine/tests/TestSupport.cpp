/*
 * Builds table and memo bytes in memory, and mounts a small tmpfs that a test can run out of room
 * on. RecordBytes makes the records that TableBytes puts between header and end mark.
 * TSmallFileSystem keeps a failed mount as text instead of throwing, so a test checks
 * Unavailable() before Fill(), which would otherwise write to whatever file system holds the
 * folder.
 */
#include "TestSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace enginetest {

std::string RecordBytes(const std::vector<TFieldLayout>& fields, const std::vector<std::string>& values,
                        bool deleted) {
    dbftestdata::TRecord record(fields);
    record.SetDeleted(deleted);
    // Stops at the shorter list: fields without a value stay as TRecord made them, and surplus
    // values are dropped.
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

std::string MemoHeader(TMemoFile::TKind kind, std::uint32_t blockSize) {
    std::string h(512, '\0');
    if (kind == TMemoFile::TKind::FoxPro) {
        // The next free block, past the 512-byte header: blocks of 64 give 8. The block size
        // follows high byte first, unlike the dBASE IV branch.
        h[3] = static_cast<char>(512 / blockSize);
        h[6] = static_cast<char>(blockSize >> 8);
        h[7] = static_cast<char>(blockSize & 0xFF);
    } else {
        h[0] = 1;
        if (kind == TMemoFile::TKind::DBase4) {
            h[20] = static_cast<char>(blockSize & 0xFF);
            h[21] = static_cast<char>(blockSize >> 8);
        }
    }
    return h;
}

TSmallFileSystem::TSmallFileSystem(const TTempDir& dir, const std::string& size) : path_(dir.File("small")) {
    if (::geteuid() != 0) {
        unavailable_ = "mounting a small tmpfs needs root";
    } else if (::mkdir(path_.c_str(), 0755) != 0 ||
               ::mount("tmpfs", path_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) {
        unavailable_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    }
}

TSmallFileSystem::~TSmallFileSystem() {
    // Empty means the mount succeeded; MNT_DETACH lets it go even with files still open.
    if (unavailable_.empty()) ::umount2(path_.c_str(), MNT_DETACH);
}

void TSmallFileSystem::Fill() const {
    const std::string block(4096, 'x');
    FILE* filler = std::fopen((path_ + "/filler").c_str(), "ab");
    // Flushing each block makes a full disk show at once, not later from stdio's buffer.
    while (filler != nullptr && std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
           std::fflush(filler) == 0) {
    }
    if (filler != nullptr) std::fclose(filler);
}

}  // namespace enginetest
