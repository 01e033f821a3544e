// The working copy when someone else gets at its folder first: files planted
// at the working copy's path (and at the names it writes through) are never
// written through, followed or hung on, and the victims they point at stay
// as they were.

#include "data/WorkingCopy.h"
#include "support/TestFiles.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kumoroku::robustness {
namespace {

using namespace testfiles;

namespace fs = std::filesystem;

const std::string kData
    = "名前,URL\r\nplan,http://isp.example/,0,1,2000,1,,,0,56000,64,10,1,0,,1,1,03_,0,\r\n";
const std::string kVictim = "untouched";

struct Plant
{
    const char* name;
    std::function<void(const fs::path& dir, const fs::path& copy)> plant;
};

void PrintTo(const Plant& plant, std::ostream* out)
{
    *out << plant.name;
}

std::vector<Plant> plants()
{
    return {
        { "linkToAFile",
            [](const fs::path& dir, const fs::path& copy) {
                fs::create_symlink(dir / "victim", copy);
            } },
        { "danglingLink",
            [](const fs::path& dir, const fs::path& copy) {
                fs::create_symlink(dir / "created", copy);
            } },
        { "hardLinkToAFile",
            [](const fs::path& dir, const fs::path& copy) {
                fs::create_hard_link(dir / "victim", copy);
            } },
        { "fifo",
            [](const fs::path&, const fs::path& copy) {
                ASSERT_EQ(::mkfifo(copy.c_str(), 0600), 0);
            } },
        // The copy is written under "<name>~<pid>-<serial>" before it is
        // renamed into place: links at the first of those names for this
        // process are skipped, not written through.
        { "linksAtTheNamesItWritesThrough",
            [](const fs::path& dir, const fs::path& copy) {
                for (int serial = 0; serial < 50; ++serial) {
                    const fs::path name = copy.string() + "~" + std::to_string(::getpid()) + "-"
                        + std::to_string(serial);
                    if (!fs::is_symlink(name)) // skipped ones are left where they are
                        fs::create_symlink(dir / "victim", name);
                }
            } },
    };
}

class PlantedAtThePath : public ::testing::TestWithParam<Plant>
{
};

TEST_P(PlantedAtThePath, IsReplacedNeverWrittenThroughAndItsTargetSurvives)
{
    const fs::path dir = scratch();
    const fs::path copy = dir / "kensaku.tmp";
    writeBytes(dir / "kumoroku.dat", kData);
    writeBytes(dir / "victim", kVictim);
    fs::permissions(dir / "victim", fs::perms::owner_read | fs::perms::owner_write);
    GetParam().plant(dir, copy);

    // A search, from the start-up clean-up to its own delete.
    RemoveStaleWorkingCopy(copy);
    ASSERT_EQ(ExpandDataFile(dir / "kumoroku.dat", copy), static_cast<std::int32_t>(kData.size()));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(copy)));
    EXPECT_EQ(readBytes(copy), kData);
    DeleteWorkingCopy(copy);
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy)));

    // Planted again after the search: the closing delete and the next
    // start-up leave it and its target alone.
    fs::remove(dir / "created");
    GetParam().plant(dir, copy);
    DeleteWorkingCopy(copy);
    RemoveStaleWorkingCopy(copy);

    EXPECT_EQ(readBytes(dir / "victim"), kVictim);
    EXPECT_EQ(fs::status(dir / "victim").permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(dir / "created"));
}

INSTANTIATE_TEST_SUITE_P(Plants, PlantedAtThePath, ::testing::ValuesIn(plants()),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace kumoroku::robustness
