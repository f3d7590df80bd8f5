#include "Text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace render
{
bool parseNumber (const juce::String& text, double& value)
{
    const auto s = text.trim().toStdString();
    if (s.empty())
        return false;
    // The C reading also takes hexadecimal, "inf" and "nan": a plain decimal is all a value may be.
    if (s.find_first_not_of ("0123456789+-.eE") != std::string::npos)
        return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod (s.c_str(), &end);
    if (end != s.c_str() + s.size() || errno == ERANGE || ! std::isfinite (v))
        return false;
    value = v;
    return true;
}

std::string quoted (const juce::String& text)
{
    return "\"" + text.toStdString() + "\"";
}
} // namespace render
