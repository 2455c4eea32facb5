// Exception: the base class of every error the platform raises. Its message is a byte
// string in the system code page, shown to the user as it stands.
#pragma once

#include "AnsiString.h"

#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(AnsiString message);

    const AnsiString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    AnsiString message_;
};
