#pragma once

// Scratch folders and whole-file reads and writes for the tests.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace kumoroku::testfiles {

// The folder of the running test (parameters included), created when missing;
// ctest runs the cases side by side, so each has its own.
inline std::filesystem::path testFolder()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    const std::filesystem::path dir = std::filesystem::path(KUMOROKU_TEST_TMP) / name;
    std::filesystem::create_directories(dir);
    return dir;
}

// testFolder(), emptied and private to the user.
inline std::filesystem::path scratch()
{
    const std::filesystem::path dir = testFolder();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    return dir;
}

inline void writeBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), {} };
}

// The names in dir, sorted.
inline std::vector<std::string> entries(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What this process has open, and the threads it runs, as /proc counts them.
inline std::size_t procEntries(const char* dir)
{
    using std::filesystem::directory_iterator;
    return static_cast<std::size_t>(std::distance(directory_iterator(dir), directory_iterator()));
}

inline std::size_t openDescriptors()
{
    return procEntries("/proc/self/fd");
}

inline std::size_t runningThreads()
{
    return procEntries("/proc/self/task");
}

} // namespace kumoroku::testfiles
