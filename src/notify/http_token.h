#pragma once
// The HTTP syntax checks a request needs before it goes on the wire: methods and header
// names are tokens, header values hold no control characters (no CR/LF header injection).

#include <string>
#include <string_view>

namespace ao {

// A non-empty run of the characters HTTP allows in a method or a header name.
bool isHttpToken(std::string_view text);

// Visible characters, blanks and tabs only.
bool isHttpHeaderValue(std::string_view text);

// "content-TYPE" -> "Content-Type": the first letter and each letter after a "-" upper
// case, the other letters lower case.
std::string canonicalHeaderKey(std::string_view name);

}  // namespace ao
