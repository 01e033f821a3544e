#pragma once

#include "search/TextMatch.h"

#include <cstdint>
#include <string_view>

namespace kumoroku {

// Which records that meet the conditions are listed, and how the listed rows
// are counted: the rule looks back at the row listed before and at nothing
// else, so the sequential run, each parallel chunk and their merge apply it
// alike. Before the first row the "row before" is RecordFilter's start memory,
// which no record matches.
struct ListedBefore
{
    std::u16string_view name;
    std::u16string_view accessPoints;
};

// Later plans of a listed ISP that differ only in their access points would
// list the ISP twice.
inline bool repeatsListedIsp(
    std::u16string_view name, std::u16string_view accessPoints, const ListedBefore& before)
{
    return sameText(name, before.name) && !sameText(accessPoints, before.accessPoints);
}

// A listed row starts a new ISP when its name differs from the row before.
inline bool startsNewIsp(std::u16string_view name, const ListedBefore& before)
{
    return !sameText(name, before.name);
}

// Counts a listed row before it is added: the row number goes up by one, and
// the ISP count when the row starts a new ISP.
inline void countListedRow(std::u16string_view name, const ListedBefore& before,
    std::int32_t& rowNumber, std::int32_t& ispCount)
{
    ++rowNumber;
    if (startsNewIsp(name, before))
        ++ispCount;
}

} // namespace kumoroku
