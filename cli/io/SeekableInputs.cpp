#include "io/SeekableInputs.h"

#include "Exception.h"
#include "io/Errors.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsRegular(const AnsiString& name) {
    struct stat st {};
    return StatInput(name, st) && S_ISREG(st.st_mode);
}

}  // namespace

std::optional<SeekableInputs> SeekableInputs::Open(const std::vector<AnsiString>& names) {
    // Looked at before any is opened: opening a pipe by its name could wait for a writer.
    for (const AnsiString& name : names)
        if (!IsRegular(name)) return std::nullopt;
    SeekableInputs text;
    for (const AnsiString& name : names) {
        auto file = std::make_unique<InputFile>(name);
        const std::optional<std::uint64_t> size = file->LengthAtOpen();
        if (!size) return std::nullopt;  // replaced by another kind of file since it was looked at
        const off_t start = lseek(file->Descriptor(), 0, SEEK_CUR);
        if (start < 0) FailWithErrno(file->Name(), errno);
        text.inputs_.push_back({std::move(file), static_cast<std::uint64_t>(start), text.size_, *size});
        text.size_ += *size;
    }
    return text;
}

void SeekableInputs::ReadAt(char* buffer, std::size_t size, std::uint64_t offset) const {
    // The first input that holds `offset`: the last whose first byte is at or before it.
    auto input = std::upper_bound(inputs_.begin(), inputs_.end(), offset,
                                  [](std::uint64_t at, const Input& p) { return at < p.at; });
    while (size > 0) {
        if (input == inputs_.begin()) throw Exception("read past the end of the inputs");
        const Input& p = *(input - 1);
        const std::uint64_t within = offset - p.at;
        if (within >= p.size) {  // an empty input, or the end of this one
            if (input == inputs_.end()) throw Exception(p.file->Name() + ": read past its end");
            ++input;
            continue;
        }
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, p.size - within));
        const ssize_t got = pread(p.file->Descriptor(), buffer, want, static_cast<off_t>(p.start + within));
        if (got < 0) {
            if (errno == EINTR) continue;
            FailWithErrno(p.file->Name(), errno);
        }
        if (got == 0) throw Exception(BecameShorter(p.file->Name()));
        buffer += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
}

void SeekableInputs::MarkRead() const {
    for (const Input& p : inputs_)
        lseek(p.file->Descriptor(), static_cast<off_t>(p.start + p.size), SEEK_SET);
}
