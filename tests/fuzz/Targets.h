#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// What the fuzzers feed to the plug-in, one function per way in from outside: bytes as the host's
// saved project state, as a preset text, as a preset file, and as text typed into a host's parameter
// field. Each checks what must hold afterwards; a violation goes to the failure handler (an abort by
// default, so that the fuzzer keeps the input).
namespace fuzz
{
void stateBlock (const std::uint8_t* data, std::size_t size);
void presetTokens (const std::uint8_t* data, std::size_t size);
void presetFile (const std::uint8_t* data, std::size_t size);
void parameterText (const std::uint8_t* data, std::size_t size);

using Handler = std::function<void (const std::string&)>;
void setFailureHandler (Handler handler);
} // namespace fuzz
