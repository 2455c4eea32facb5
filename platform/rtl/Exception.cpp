/*
 * Takes the message by value and moves it into place.
 */
#include "Exception.h"

#include <utility>

Exception::Exception(AnsiString message) : message_(std::move(message)) {}
