#include "Query.h"

#include "DbfTable.h"
#include "Exception.h"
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
    try {
        const AnsiString table = ParseSelectTable(sql_.Text());
        const AnsiString path = ResolveTableFile(DatabaseFolder(databaseName_), table);
        return TDbfTable::Open(path, requestLive_ ? TDbfTable::TMode::Auto : TDbfTable::TMode::ReadOnly);
    } catch (Exception& e) {
        e.PrefixMessage(MessagePrefix(*this));  // keeps the exception's type (EFileNotFound, ...)
        throw;
    }
}
