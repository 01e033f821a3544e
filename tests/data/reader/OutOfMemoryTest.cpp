// The reader when memory runs out as it opens a file. This executable
// replaces the global operator new so that any one allocation can be made to
// fail; nothing else runs in it.

#include "data/IspRecordReader.h"
#include "support/TestFiles.h"

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <unistd.h>

namespace {

using kumoroku::testfiles::openDescriptors;

// Allocations left to succeed before one fails; below zero, none fails.
std::atomic<long> g_allocationsBeforeFailure { -1 };

} // namespace

void* operator new(std::size_t size)
{
    if (g_allocationsBeforeFailure.load() >= 0 && g_allocationsBeforeFailure.fetch_sub(1) == 0)
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// GCC takes these for a mismatch: it sees the free, not the new above that
// took the pointer from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t /*size*/) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace kumoroku {
namespace {

// Each allocation that opening makes fails in turn, until opening needs no
// more than it was let have: every failure leaves the reader closed and no
// descriptor of its own open, and the caller's descriptor open.
TEST(IspRecordReaderMemory, OpeningWithoutMemoryLeavesNoDescriptorOpen)
{
    const std::filesystem::path path
        = std::filesystem::path(KUMOROKU_TEST_DIR) / "data/reader/fixtures/quoted.dat";
    const int callers = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(callers, 0);
    const struct
    {
        const char* name;
        std::function<bool(IspRecordReader&)> open;
    } openers[] = {
        { "a path", [&](IspRecordReader& reader) { return reader.open(path); } },
        { "a descriptor", [&](IspRecordReader& reader) { return reader.openDescriptor(callers); } },
    };
    for (const auto& opener : openers) {
        SCOPED_TRACE(opener.name);
        const std::size_t before = openDescriptors();
        bool failed = true;
        for (long allowed = 0; failed; ++allowed) {
            ASSERT_LT(allowed, 100) << "opening never got past its allocations";
            IspRecordReader reader;
            bool opened = false;
            g_allocationsBeforeFailure = allowed;
            try {
                opened = opener.open(reader);
            } catch (const std::bad_alloc&) {
            }
            failed = g_allocationsBeforeFailure.exchange(-1) < 0;
            SCOPED_TRACE(allowed);
            if (failed) {
                EXPECT_FALSE(reader.isOpen());
                EXPECT_EQ(openDescriptors(), before);
            } else {
                ASSERT_TRUE(opened);
                IspRecord record;
                EXPECT_TRUE(reader.read(record));
                EXPECT_EQ(record.Name, u"名前");
            }
        }
        EXPECT_EQ(openDescriptors(), before);
    }
    EXPECT_NE(::fcntl(callers, F_GETFD), -1);
    ::close(callers);
}

} // namespace
} // namespace kumoroku
