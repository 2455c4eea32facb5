#include "Table.h"

#include "DbfTable.h"
#include "Exception.h"
#include "MessagePrefix.h"
#include "FileNames.h"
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
    AnsiString path = tableName_;
    const TDbfTable::TMode mode = readOnly_ ? TDbfTable::TMode::ReadOnly : TDbfTable::TMode::Auto;
    try {
        if (!databaseName_.empty()) {
            // Within a database the name is the table's, with or without its extension.
            const AnsiString folder = DatabaseFolder(databaseName_);
            AnsiString name = tableName_;
            const AnsiString bare = ChangeFileExt(name, "");
            if (SameText(name.substr(bare.size()), ".dbf")) name = bare;
            path = ResolveTableFile(folder, name);
        }
        return TDbfTable::Open(path, mode);
    } catch (Exception& e) {
        e.PrefixMessage(MessagePrefix(*this));  // keeps the exception's type (EFileNotFound, ...)
        throw;
    }
}
