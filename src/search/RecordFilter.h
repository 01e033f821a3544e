#pragma once

#include "data/IspRecord.h"
#include "search/KeptAnswers.h"
#include "search/ListingRule.h"
#include "search/SearchCriteria.h"
#include "search/TextMatch.h"

#include <cstdint>
#include <string>

namespace kumoroku {

// Decides which plans a search lists. One filter lives for one search and
// keeps the state that the duplicate suppression needs between records.
class RecordFilter final
{
public:
    explicit RecordFilter(const SearchCriteria& criteria);

    // Runs the conditions on one record. True when it is listed; the record's
    // Name then holds its half-width form and monthlyAmount() its monthly
    // amount (0 for a plan without a recurring charge, and for metered plans).
    // A dropped record may have been changed.
    bool apply(IspRecord& record);

    // apply() in two parts. The conditions look at the record alone (and
    // give the half-width Name and monthlyAmount() as apply() does); only the
    // repeat rule looks back, at the row remembered last.
    bool passesConditions(IspRecord& record);
    // The listing rule (search/ListingRule.h) against the row remembered.
    bool repeatsListedIsp(const IspRecord& record) const;
    ListedBefore listedBefore() const { return { m_prevName, m_prevAccessPoints }; }

    std::int32_t monthlyAmount() const { return m_monthlyAmount; }
    // The row listed last; before the first, texts that no record holds.
    const std::u16string& prevName() const { return m_prevName; }
    const std::u16string& prevAccessPoints() const { return m_prevAccessPoints; }

    // Called once the listed record's row has been added.
    void remember(const IspRecord& listed);

    // Back to the start state of a search, with no row remembered.
    void reset();

private:
    bool passesAccessPoints(const IspRecord& record);
    bool passesSpeed(const IspRecord& record) const;

    SearchCriteria m_criteria;
    TextNeedle m_areaKey;
    std::u16string m_prevName;
    std::u16string m_prevAccessPoints;
    // Whether the list of access points looked at last passed.
    KeptAnswers<bool> m_accessPoints;
    std::int32_t m_monthlyAmount = 0;
    // The half-width form of the name made last.
    KeptAnswers<std::u16string> m_halfWidthNames;
};

} // namespace kumoroku
