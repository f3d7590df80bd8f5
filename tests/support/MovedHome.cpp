#include "MovedHome.h"

#include <cstdlib>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
 #include <shlobj.h>

namespace
{
juce::String documentsFolder()
{
    wchar_t path[MAX_PATH] {};
    return SUCCEEDED (SHGetFolderPathW (nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path)) ? juce::String (path)
                                                                                                     : juce::String();
}

void setDocumentsFolder (const juce::String& path)
{
    SHSetFolderPathW (CSIDL_PERSONAL, nullptr, 0, path.toWideCharPointer());
}

void setVariable (const char* name, const char* value)
{
    _putenv_s (name, value);
}
} // namespace
#else
namespace
{
void setVariable (const char* name, const char* value)
{
    if (value[0] == 0)
        unsetenv (name);
    else
        setenv (name, value, 1);
}
} // namespace
#endif

MovedHome::MovedHome (const juce::File& home)
{
    if (const char* old = std::getenv ("HOME"))
        previousHome = old;
    setVariable ("HOME", home.getFullPathName().toRawUTF8());
#if JUCE_WINDOWS
    previousDocuments = documentsFolder();
    const auto documents = home.getChildFile ("Documents");
    documents.createDirectory();
    setDocumentsFolder (documents.getFullPathName());
#endif
}

MovedHome::~MovedHome()
{
    setVariable ("HOME", previousHome ? previousHome->c_str() : "");
#if JUCE_WINDOWS
    if (previousDocuments.isNotEmpty())
        setDocumentsFolder (previousDocuments);
#endif
}
