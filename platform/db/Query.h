// TQuery: a data set that runs the statement in SQL in a database. The engine knows one
// statement form, SELECT * FROM <table>, with the table named by a regular or a delimited
// ("...") identifier; its result is the table's records, in file order.
#pragma once

#include "DataSet.h"
#include "Strings.h"

class TQuery : public TDataSet {
public:
    explicit TQuery(TComponent* owner);
    ~TQuery() override;

    // The statement, one or more lines that are joined with line feeds to run. Any change
    // to it closes the query (see TDataSet::Close: when an unposted change cannot be
    // posted, its Exception comes out of the TStrings call, the list is changed and the
    // query stays open on the old statement).
    TStrings& SQL() { return sql_; }
    const TStrings& SQL() const { return sql_; }

    // The database (a TDatabase's DatabaseName, or an engine alias) the statement runs in.
    // Refused while open.
    const AnsiString& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const AnsiString& databaseName);

    // When true (default false) the result is live: its records are the table's, and
    // edits, inserts and deletes are written to the table file. When false the result is
    // read-only. Refused while open.
    bool RequestLive() const { return requestLive_; }
    void SetRequestLive(bool requestLive);

protected:
    std::unique_ptr<TDbfTable> OpenCursor() override;

private:
    TStrings sql_;
    AnsiString databaseName_;
    bool requestLive_ = false;
};
