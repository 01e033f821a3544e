/*
 * Loads records from the search fixtures through the reader and picks them out by name; an
 * unopened file or missing name is a non-fatal test failure, so the test runs on with an empty
 * result.
 */
#pragma once

#include "data/IspRecord.h"
#include "data/IspRecordReader.h"
#include "platform/text/JapaneseText.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace kumoroku::testing {

inline std::filesystem::path fixturePath(std::string_view name)
{
    return std::filesystem::path(KUMOROKU_TEST_DIR) / "search" / "fixtures" / name;
}

// Every record of a fixture file, the header included, as the reader gives them.
inline std::vector<IspRecord> readFixture(std::string_view name)
{
    std::vector<IspRecord> records;
    IspRecordReader reader;
    if (!reader.open(fixturePath(name))) {
        ADD_FAILURE() << "cannot open fixture " << name;
        return records;
    }
    IspRecord record;
    // A read that returns false also ends the loop, keeping the records before it.
    while (!reader.atEnd() && reader.read(record))
        records.push_back(record);
    return records;
}

// With duplicate names the first record wins; the result is a copy that can outlive the list.
inline IspRecord recordNamed(const std::vector<IspRecord>& records, std::u16string_view name)
{
    for (const IspRecord& record : records) {
        if (record.Name == name)
            return record;
    }
    ADD_FAILURE() << "no record named " << text::toUtf8(name);
    return {};
}

inline std::string utf8(std::u16string_view text)
{
    return text::toUtf8(text);
}

} // namespace kumoroku::testing
