/*
 * Points HOME, and on Windows the stored Documents folder as well, at a folder of the test's while
 * an object lives. The constructor saves the earlier values before it overwrites them, and the
 * destructor writes them back. The settings belong to the whole process or the user, not to the
 * object, so objects that overlap must end in the reverse order of their making.
 */
#include "MovedHome.h"

#include <cstdlib>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>

namespace
{
// The user's setting that the shell reads the Documents folder from, as it is stored (SHSetFolderPathW
// writes it too, but Wine does not have that function).
constexpr const wchar_t* kShellFolders = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

juce::String documentsFolder()
{
    wchar_t path[MAX_PATH] {};
    DWORD bytes = sizeof (path);
    // Read unexpanded, so that a value such as %USERPROFILE%\Documents goes back later as it was
    // stored; a failed read gives an empty string.
    return RegGetValueW (HKEY_CURRENT_USER, kShellFolders, L"Personal", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                         nullptr, path, &bytes) == ERROR_SUCCESS
               ? juce::String (path)
               : juce::String();
}

void setDocumentsFolder (const juce::String& path)
{
    const auto* value = path.toWideCharPointer();
    // The size is in bytes and includes the closing zero: four characters take (4 + 1) * 2 = 10.
    RegSetKeyValueW (HKEY_CURRENT_USER, kShellFolders, L"Personal", REG_EXPAND_SZ, value,
                     static_cast<DWORD> ((wcslen (value) + 1) * sizeof (wchar_t)));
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
    // An empty value means "not set", which is how the destructor passes on a HOME that did not
    // exist before.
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
