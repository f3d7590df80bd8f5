// The main of the CLAP test programs that do without the framework: like every test program, each runs
// in a home of its own (the plug-in it loads reads and writes under HOME), removed at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main (int argc, char** argv)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarn-clap-home-XXXXXX").string();
    if (mkdtemp (pattern.data()) == nullptr)
        return 1;
    const std::filesystem::path home (pattern);
    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv ("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv ("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
