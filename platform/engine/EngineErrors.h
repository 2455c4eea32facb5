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
