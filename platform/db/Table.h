// TTable: a data set over one dBASE table file, named by TableName.
#pragma once

#include "DataSet.h"

class TTable : public TDataSet {
public:
    explicit TTable(TComponent* owner);
    ~TTable() override;

    // The table: with no DatabaseName, the path of the .dbf file (the full path, or one
    // relative to the working folder); with a DatabaseName, the table's name within that
    // database's folder ("paper" or "paper.dbf"). Bytes in the system code page, as the file
    // dialog gives them, turned into the file system's names when the table opens (a name
    // that cannot be is refused then, naming it). Read back exactly as stored. Raises
    // Exception "<Name()>: Cannot perform this operation on an open data set." when the
    // table is open.
    const AnsiString& TableName() const { return tableName_; }
    void SetTableName(const AnsiString& tableName);

    // The database (a TDatabase's DatabaseName, or an engine alias) whose folder holds the
    // table; empty: TableName is a path. Refused while open, like TableName.
    const AnsiString& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const AnsiString& databaseName);

    // When true the table is opened for reading only. Refused while open. Default false;
    // a file that cannot be written is opened for reading whatever this says.
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

protected:
    std::unique_ptr<TDbfTable> OpenCursor() override;

private:
    AnsiString tableName_;
    AnsiString databaseName_;
    bool readOnly_ = false;
};
