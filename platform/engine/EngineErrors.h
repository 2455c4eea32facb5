// Exceptions of the database engine that a caller may want to tell apart from the rest.
// Every other failure is a plain Exception. Messages are short English text naming the
// file, the field or the value at fault.
#pragma once

#include "Exception.h"

// The file named does not exist (as opposed to existing and being unreadable or damaged).
class EFileNotFound : public Exception {
public:
    using Exception::Exception;
};

// Another user (another process, or another open of the same file) holds the lock on the
// record; the message is "Record locked by another user.".
class ERecordLocked : public Exception {
public:
    ERecordLocked() : Exception("Record locked by another user.") {}
};

// The table is open in another program in a way that excludes what was asked: a program that
// replaces the table holds it exclusively ("paper.dbf: another program is replacing the
// table; try again when it is done"), or a program asking to replace it finds it open
// elsewhere ("paper.dbf: the table is open in another program; close it there first").
class ETableInUse : public Exception {
public:
    using Exception::Exception;
};

// The file a table object holds is no longer the file at the table's path: another program
// replaced it (or removed it) while it was open; "paper.dbf was replaced by another program;
// reopen it". Nothing was written.
class ETableReplaced : public Exception {
public:
    using Exception::Exception;
};
