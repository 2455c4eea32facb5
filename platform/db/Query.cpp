#include "Query.h"

#include "DbfTable.h"
#include "Exception.h"
#include "FileSystemNames.h"
#include "MessagePrefix.h"
#include "SelectStatement.h"

TQuery::TQuery(TComponent* owner) : TDataSet(owner) {
    sql_.OnChange = [this] { Close(); };
}

TQuery::~TQuery() {
    sql_.OnChange = nullptr;
    CloseForDestruction();
}

void TQuery::SetDatabaseName(const AnsiString& databaseName) {
    CheckInactive();
    databaseName_ = databaseName;
}

void TQuery::SetRequestLive(bool requestLive) {
    CheckInactive();
    requestLive_ = requestLive;
}

std::unique_ptr<TDbfTable> TQuery::OpenCursor() {
    if (databaseName_.empty()) throw Exception(MessagePrefix(*this) + "No database name.");
    // The statement and the folder are in the system code page; the engine takes names as
    // the file system has them.
    std::string folder;
    std::string table;
    try {
        table = ToFileSystemName(ParseSelectTable(sql_.Text()));
        folder = ToFileSystemName(DatabaseFolder(databaseName_));
    } catch (Exception& e) {
        e.PrefixMessage(MessagePrefix(*this));  // keeps the exception's type (EFileNotFound, ...)
        throw;
    }
    try {
        return TDbfTable::Open(ResolveTableFile(folder, table),
                               requestLive_ ? TDbfTable::TMode::Auto : TDbfTable::TMode::ReadOnly);
    } catch (Exception& e) {
        PrefixFileSystemMessage(e, *this);
        throw;
    }
}
