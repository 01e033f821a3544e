#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kumoroku::platform {

// Writes the SZDD format that SzddFile expands: LZSS over a 4096-byte window
// of blanks, matches of 3 to 18 bytes. For packing the shipped data file and
// for tests.
class SzddWriter final
{
public:
    // The SZDD form of data. missingChar is the header's record of the file
    // name's last character (the compressed file's name ends in '_').
    // Throws std::length_error for more than 4 GiB, which the header cannot
    // declare.
    static std::string compress(std::string_view data, char missingChar = '\0');

    // Writes compress(data) to path, replacing what is there; false on failure.
    static bool writeFile(
        const std::filesystem::path& path, std::string_view data, char missingChar = '\0');
};

} // namespace kumoroku::platform
