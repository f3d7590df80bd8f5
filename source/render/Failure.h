#pragma once

#include <stdexcept>
#include <string>

namespace render
{
// Anything that stops a render: the message is one line, written as the tool's error and followed by a
// non-zero exit.
struct Failure : std::runtime_error
{
    explicit Failure (const std::string& message) : std::runtime_error (message) {}
};
} // namespace render
