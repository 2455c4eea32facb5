/*
 * Keeps the process-wide list of named databases and, for each one, the folder its alias resolves
 * to and the data sets attached to it. Open sets the connected flag only once the folder is known,
 * so a failure leaves the object disconnected. Close works the other way round, shutting the data
 * sets before it drops the flag.
 */
#include "Database.h"

#include "AliasConfig.h"
#include "DataSet.h"
#include "Exception.h"
#include "FileSystemNames.h"
#include "MessagePrefix.h"

#include <algorithm>

namespace {

// The one session: every TDatabase with a DatabaseName.
std::vector<TDatabase*>& session() {
    static std::vector<TDatabase*> databases;
    return databases;
}

}  // namespace

TDatabase::TDatabase(TComponent* owner) : TComponent(owner) {}

TDatabase::~TDatabase() {
    // Loops over a copy, since a data set that closes may call detach and so erase itself from
    // dataSets_.
    const std::vector<TDataSet*> dataSets = dataSets_;
    for (TDataSet* dataSet : dataSets) dataSet->CloseForDestruction();
    dataSets_.clear();
    std::erase(session(), this);
}

TDatabase* TDatabase::Find(const AnsiString& databaseName) {
    // SetDatabaseName relies on this null when a name is cleared, so any number of databases can
    // be unnamed.
    if (databaseName.empty()) return nullptr;
    for (TDatabase* database : session()) {
        if (SameText(database->databaseName_, databaseName)) return database;
    }
    return nullptr;
}

void TDatabase::SetDatabaseName(const AnsiString& databaseName) {
    if (databaseName == databaseName_) return;
    if (connected_) {
        throw Exception(MessagePrefix(*this) + "Cannot change the database name of a connected database.");
    }
    const TDatabase* other = Find(databaseName);
    // Finding itself is allowed, so "sales" can be renamed to "SALES".
    if (other != nullptr && other != this) {
        throw Exception(MessagePrefix(*this) + "A database named '" + databaseName + "' exists already.");
    }
    databaseName_ = databaseName;
    std::erase(session(), this);
    if (!databaseName_.empty()) session().push_back(this);
}

void TDatabase::SetAliasName(const AnsiString& aliasName) {
    if (aliasName == aliasName_) return;
    if (connected_) {
        throw Exception(MessagePrefix(*this) + "Cannot change the alias of a connected database.");
    }
    aliasName_ = aliasName;
}

void TDatabase::SetConnected(bool connected) {
    if (connected) {
        Open();
    } else {
        Close();
    }
}

void TDatabase::Open() {
    if (connected_) return;
    if (aliasName_.empty()) throw Exception(MessagePrefix(*this) + "No alias name.");
    std::string folder;
    try {
        folder = AliasFolder(aliasName_);
    } catch (Exception& e) {
        PrefixFileSystemMessage(e, *this);  // keeps the exception's type (EFileNotFound, ...)
        throw;
    }
    try {
        directory_ = FromFileSystemName(folder);  // the program holds names in the system code page
    } catch (Exception& e) {
        e.PrefixMessage(MessagePrefix(*this) + "Alias '" + aliasName_ + "': ");
        throw;
    }
    connected_ = true;
}

void TDatabase::Close() {
    if (!connected_) return;
    // Copy: each data set leaves the list as it closes.
    const std::vector<TDataSet*> dataSets = dataSets_;
    // The first exception leaves the loop with the database still connected; a later Close goes on
    // with the data sets still attached.
    for (TDataSet* dataSet : dataSets) dataSet->Close();
    connected_ = false;
    directory_.clear();
}

void TDatabase::attach(TDataSet* dataSet) {
    // A second attach of the same data set is ignored, keeping one entry for each.
    if (std::find(dataSets_.begin(), dataSets_.end(), dataSet) == dataSets_.end()) {
        dataSets_.push_back(dataSet);
    }
}

void TDatabase::detach(TDataSet* dataSet) { std::erase(dataSets_, dataSet); }
