#include "Table.h"

#include "DbfTable.h"
#include "Exception.h"
#include "FileNames.h"
#include "FileSystemNames.h"
#include "MessagePrefix.h"
#include "SelectStatement.h"

TTable::TTable(TComponent* owner) : TDataSet(owner) {}

TTable::~TTable() { CloseForDestruction(); }

void TTable::SetTableName(const AnsiString& tableName) {
    CheckInactive();
    tableName_ = tableName;
}

void TTable::SetDatabaseName(const AnsiString& databaseName) {
    CheckInactive();
    databaseName_ = databaseName;
}

void TTable::SetReadOnly(bool readOnly) {
    CheckInactive();
    readOnly_ = readOnly;
}

std::unique_ptr<TDbfTable> TTable::OpenCursor() {
    if (tableName_.empty()) throw Exception(MessagePrefix(*this) + "No table name.");
    const TDbfTable::TMode mode = readOnly_ ? TDbfTable::TMode::ReadOnly : TDbfTable::TMode::Auto;
    // The names are the program's, in the system code page; the engine takes the file
    // system's.
    std::string folder;
    std::string name;
    try {
        AnsiString table = tableName_;
        if (!databaseName_.empty()) {
            folder = ToFileSystemName(DatabaseFolder(databaseName_));
            // Within a database the name is the table's, with or without its extension.
            const AnsiString bare = ChangeFileExt(table, "");
            if (SameText(table.substr(bare.size()), ".dbf")) table = bare;
        }
        name = ToFileSystemName(table);
    } catch (Exception& e) {
        e.PrefixMessage(MessagePrefix(*this));  // keeps the exception's type (EFileNotFound, ...)
        throw;
    }
    try {
        return TDbfTable::Open(databaseName_.empty() ? name : ResolveTableFile(folder, name), mode);
    } catch (Exception& e) {
        PrefixFileSystemMessage(e, *this);
        throw;
    }
}
