#pragma once
// Errors of the binding layer. Both are ordinary C++ exceptions: they never
// cross into Lua as such; the call boundary turns them into Lua errors after
// every C++ scope has closed.
#include <stdexcept>
#include <string>

namespace lua {

// A failure with a message meant for the script author.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A Lua value of the wrong kind for a C++ type ("number expected, got
// string"); the caller adds which argument or field it was.
class TypeError : public Error {
public:
    using Error::Error;
};

}  // namespace lua
