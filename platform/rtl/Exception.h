// Exception: the base class of every error the platform raises. Its message is a byte
// string in the system code page, shown to the user as it stands.
#pragma once

#include "AnsiString.h"

#include <exception>
#include <utility>

class Exception : public std::exception {
public:
    explicit Exception(AnsiString message);

    const AnsiString& Message() const noexcept { return message_; }
    // Puts `prefix` before the message, for a layer that names its own object before
    // rethrowing with `throw;`, so that the exception keeps its type.
    void PrefixMessage(const AnsiString& prefix) { message_.insert(0, prefix); }
    // Replaces the message (the same text in another encoding, say), keeping the type.
    void SetMessage(AnsiString message) { message_ = std::move(message); }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    AnsiString message_;
};
