#pragma once

#include <cstddef>

// True when the bytes are UTF-8 as the standard has it: no sequence cut off, no overlong form, no
// surrogate, nothing above U+10FFFF. The framework's test lets overlong forms through, and its strings
// later copy such bytes into storage sized for the shorter proper form: text from outside the
// program (files, a host, the command line) is tested with this before it becomes a string.
bool isStrictUtf8 (const char* text, std::size_t size);
