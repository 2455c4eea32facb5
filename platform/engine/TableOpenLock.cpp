#include "TableOpenLock.h"

#include "EngineErrors.h"

bool TakeTableOpenLock(TFileAccess& file, bool exclusive) {
    return exclusive ? file.TryLock(kTableOpenLockOffset, kTableOpenLockLength)
                     : file.TryLockShared(kTableOpenLockOffset, kTableOpenLockLength);
}

AnsiString TableOpenElsewhereMessage(const AnsiString& path) {
    return path + ": the table is open in another program; close it there first";
}

AnsiString TableBeingReplacedMessage(const AnsiString& path) {
    return path + ": another program is replacing the table; try again when it is done";
}

std::unique_ptr<TFileAccess> HoldTableExclusively(const AnsiString& path) {
    // A rename over the path between the open and the lock leaves this lock on a file that
    // is no longer the table: then the file now there is taken instead.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::unique_ptr<TFileAccess> file;
        try {
            file = OpenDiskFile(path, true);
        } catch (const EFileNotFound&) {
            return nullptr;
        }
        if (!TakeTableOpenLock(*file, true)) throw ETableInUse(TableOpenElsewhereMessage(path));
        if (file->AtPath() == TFileAtPath::Same) return file;
    }
    throw Exception(path + ": the file keeps being replaced by another program; try again.");
}
