#pragma once

// Small helpers shared by the fuzz targets. A failed check aborts, which both
// libFuzzer and the corpus replay report as a crash with the input saved.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace kumoroku::fuzz {

// A scratch folder of this process, made once; on tmpfs when there is one,
// because every input is written to a file.
// Removed again when the process ends normally.
inline const std::filesystem::path& scratchFolder()
{
    struct Folder
    {
        std::filesystem::path path;
        Folder()
        {
            const std::filesystem::path base
                = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
            std::string name = (base / "kumoroku-fuzz-XXXXXX").string();
            if (!::mkdtemp(name.data()))
                std::abort();
            path = name;
        }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    FUZZ_CHECK(std::fclose(file) == 0);
}

inline std::string readFile(const std::filesystem::path& path)
{
    std::string bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    FUZZ_CHECK(file != nullptr);
    char block[65536];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
        bytes.append(block, got);
    std::fclose(file);
    return bytes;
}

} // namespace kumoroku::fuzz
