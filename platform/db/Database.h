// TDatabase: a named connection to an engine alias. A data set whose DatabaseName equals a
// TDatabase's DatabaseName (ASCII case ignored) runs in that database; the database
// connects when the first such data set opens. Data sets without a TDatabase of their
// name take the name as an engine alias.
//
// Every TDatabase belongs to the one session of the process, "Default": its DatabaseName
// is registered there while it is not empty, and must be unique among them.
#pragma once

#include "Component.h"

#include <vector>

class TDataSet;

class TDatabase : public TComponent {
public:
    explicit TDatabase(TComponent* owner);
    // Closes the database and every data set open in it (see Close); errors are dropped.
    ~TDatabase() override;

    // The name data sets use to find this database. Refused while connected, and when
    // another TDatabase has it already.
    const AnsiString& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const AnsiString& databaseName);

    // The engine alias whose folder the database works in. Refused while connected.
    const AnsiString& AliasName() const { return aliasName_; }
    void SetAliasName(const AnsiString& aliasName);

    // Whether to ask the user for a login; dBASE folders need none, so the value is only
    // kept (default true, as the platform has it).
    bool LoginPrompt() const { return loginPrompt_; }
    void SetLoginPrompt(bool loginPrompt) { loginPrompt_ = loginPrompt; }

    // The session the database belongs to; kept, default "Default", the only session.
    const AnsiString& SessionName() const { return sessionName_; }
    void SetSessionName(const AnsiString& sessionName) { sessionName_ = sessionName; }

    bool Connected() const { return connected_; }
    // Open() when true, Close() when false.
    void SetConnected(bool connected);
    // Connects: finds the alias's folder in the engine's configuration. No effect when
    // connected. Raises Exception naming the database, the alias and the configuration
    // file when the alias is missing or its folder cannot be used.
    void Open();
    // Closes every data set open in the database (each posts its unposted change first;
    // the first failure is raised and the database stays connected), then disconnects.
    // No effect when not connected.
    void Close();

    // The alias's folder as the engine's configuration gives it, in the system code page
    // (connecting fails with a message naming it when the code page cannot hold it); empty
    // when not connected.
    const AnsiString& Directory() const { return directory_; }

    // The registered database of that name (ASCII case ignored), or null.
    static TDatabase* Find(const AnsiString& databaseName);

private:
    friend class TDataSet;
    void attach(TDataSet* dataSet);
    void detach(TDataSet* dataSet);

    AnsiString databaseName_;
    AnsiString aliasName_;
    AnsiString sessionName_ = "Default";
    AnsiString directory_;
    bool loginPrompt_ = true;
    bool connected_ = false;
    std::vector<TDataSet*> dataSets_;
};
