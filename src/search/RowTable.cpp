#include "search/RowTable.h"

#include "platform/AddressSpace.h"
#include "search/TextMatch.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <numeric>
#include <stdexcept>

namespace kumoroku {

namespace {

constexpr std::size_t kTexts = RowTable::kTexts;
// A column keeps at most this many texts, so that an id takes two bytes at
// most; texts beyond them are kept in their rows.
constexpr std::uint32_t kDictionaryLimit = 8192;
constexpr unsigned kIdBits = 14;
constexpr unsigned kTagBits = 32 - kIdBits;
static_assert(kDictionaryLimit < (1U << kIdBits) && sizeof(std::size_t) == 8);
// A full dictionary is given up after this many more misses than twice its hits.
constexpr std::uint32_t kGivingUpMisses = 4096;

// Each number is kept in as few bytes as it needs, seven bits a byte.
void putNumber(std::string& out, std::uint64_t value)
{
    while (value >= 0x80) {
        out += static_cast<char>(static_cast<std::uint8_t>(value) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

std::uint64_t takeNumber(const std::uint8_t*& at)
{
    std::uint64_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
        const std::uint8_t byte = *at++;
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (byte < 0x80)
            return value;
    }
}

// Signed numbers with the sign in the lowest bit, so small negative ones stay short.
void putSigned(std::string& out, std::int64_t value)
{
    putNumber(
        out, (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
}

std::int64_t takeSigned(const std::uint8_t*& at)
{
    const std::uint64_t value = takeNumber(at);
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

// A narrow text keeps ASCII as it is and the half-width kana in the bytes
// that code page 932 gives them; both keep their order as code units, so
// narrow texts compare byte by byte.
constexpr char16_t kFirstHalfWidthKana = u'\uFF61';
constexpr char16_t kLastHalfWidthKana = u'\uFF9F';
constexpr std::uint8_t kFirstKanaByte = 0xA1;

bool isNarrow(char16_t unit)
{
    return unit < 0x80 || (unit >= kFirstHalfWidthKana && unit <= kLastHalfWidthKana);
}

std::uint8_t narrowOf(char16_t unit)
{
    return static_cast<std::uint8_t>(
        unit < 0x80 ? unit : unit - kFirstHalfWidthKana + kFirstKanaByte);
}

char16_t unitOf(std::uint8_t narrow)
{
    return narrow < 0x80 ? narrow
                         : static_cast<char16_t>(narrow - kFirstKanaByte + kFirstHalfWidthKana);
}

// A text's code: a dictionary id (even), or the length of the text that
// follows in the row (odd), with a bit for narrow or UTF-16.
constexpr std::uint64_t kInline = 1;
constexpr std::uint64_t kWide = 2;

void putInline(std::string& out, std::u16string_view text)
{
    const bool narrow = std::all_of(text.begin(), text.end(), isNarrow);
    putNumber(out, (static_cast<std::uint64_t>(text.size()) << 2) | kInline | (narrow ? 0 : kWide));
    if (narrow) {
        for (const char16_t unit : text)
            out += static_cast<char>(narrowOf(unit));
    } else {
        const std::size_t at = out.size();
        out.resize(at + text.size() * sizeof(char16_t));
        std::memcpy(out.data() + at, text.data(), text.size() * sizeof(char16_t));
    }
}

// A kept text: narrow, one byte a unit, or UTF-16 in the machine's order and
// not necessarily aligned.
struct StoredText
{
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    bool narrow = true;

    char16_t unit(std::size_t i) const
    {
        if (narrow)
            return unitOf(bytes[i]);
        char16_t unit;
        std::memcpy(&unit, bytes + i * sizeof(char16_t), sizeof(char16_t));
        return unit;
    }

    void copyTo(std::u16string& out) const
    {
        out.resize(size);
        if (narrow)
            std::transform(bytes, bytes + size, out.begin(), unitOf);
        else if (size != 0)
            std::memcpy(out.data(), bytes, size * sizeof(char16_t));
    }
};

// Negative, zero or positive as left sorts before, with or after right.
int compareTexts(const StoredText& left, const StoredText& right)
{
    const std::size_t common = std::min(left.size, right.size);
    if (left.narrow && right.narrow) {
        if (const int byBytes = common == 0 ? 0 : std::memcmp(left.bytes, right.bytes, common))
            return byBytes;
    } else {
        for (std::size_t i = 0; i < common; ++i) {
            const char16_t a = left.unit(i);
            const char16_t b = right.unit(i);
            if (a != b)
                return a < b ? -1 : 1;
        }
    }
    return left.size < right.size ? -1 : (left.size > right.size ? 1 : 0);
}

bool isDictionaryCode(const std::uint8_t* code)
{
    return (*code & kInline) == 0;
}

void putBill(std::string& out, const PlanBill& bill)
{
    putSigned(out, bill.Fees.PlanType);
    putSigned(out, bill.Fees.MonthlyAmount);
    putSigned(out, bill.Fees.IncludedMinutes);
    putNumber(out, bill.Fees.Meter ? 1 : 0);
    if (bill.Fees.Meter) {
        putSigned(out, bill.Fees.Meter->yen);
        putSigned(out, bill.Fees.Meter->unitMinutes);
    }
    putNumber(out, static_cast<std::uint64_t>(bill.Access));
}

PlanBill takeBill(const std::uint8_t*& at)
{
    PlanBill bill;
    bill.Fees.PlanType = static_cast<std::int32_t>(takeSigned(at));
    bill.Fees.MonthlyAmount = static_cast<std::int32_t>(takeSigned(at));
    bill.Fees.IncludedMinutes = takeSigned(at);
    if (takeNumber(at) != 0) {
        MeteredCharge meter;
        meter.yen = takeSigned(at);
        meter.unitMinutes = takeSigned(at);
        bill.Fees.Meter = meter;
    }
    bill.Access = static_cast<CallAccess>(takeNumber(at));
    return bill;
}

const std::uint8_t* bytesOf(const char* text)
{
    return reinterpret_cast<const std::uint8_t*>(text);
}

// A row, in the table or packed: the eighteen texts' codes each followed by
// its text if it is kept in the row, then the bill. A packed row keeps every
// text in it and starts with its length in four bytes. Dictionaries: the
// table's, or none for a packed row.

template<typename Dictionaries>
StoredText takeText(const std::uint8_t*& at, const Dictionaries* dictionaries, std::size_t column)
{
    const std::uint64_t code = takeNumber(at);
    if ((code & kInline) == 0) {
        const std::u16string_view kept = (*dictionaries)[column].texts[code >> 1];
        return { reinterpret_cast<const std::uint8_t*>(kept.data()), kept.size(), false };
    }
    const StoredText text { at, static_cast<std::size_t>(code >> 2), (code & kWide) == 0 };
    at += text.narrow ? text.size : text.size * sizeof(char16_t);
    return text;
}

template<typename Dictionaries>
void takeRow(const std::uint8_t* at, const Dictionaries* dictionaries, ResultRow& out)
{
    for (std::size_t c = 0; c < kTexts; ++c)
        takeText(at, dictionaries, c).copyTo(rowText(out, c));
    out.bill = takeBill(at);
}

} // namespace

RowTable::RowTable() = default;
RowTable::~RowTable() = default;
RowTable::RowTable(RowTable&&) noexcept = default;
RowTable& RowTable::operator=(RowTable&&) noexcept = default;

namespace {

// A slot of a dictionary's hash table holds the id + 1 and, above it, more
// bits of the hash, so that few texts are compared in vain.
std::uint32_t hashTag(std::size_t hash)
{
    return static_cast<std::uint32_t>(hash >> (64 - kTagBits)) << kIdBits;
}

constexpr std::uint32_t kIdMask = (1U << kIdBits) - 1;

} // namespace

std::optional<std::uint32_t> RowTable::dictionaryId(std::size_t column, std::u16string_view text)
{
    Dictionary& dictionary = m_dictionaries[column];
    if (dictionary.hasLast && sameText(dictionary.texts[dictionary.lastId], text))
        return dictionary.lastId;
    const bool full = dictionary.texts.size() >= kDictionaryLimit;
    if (full && dictionary.misses > kGivingUpMisses + 2 * dictionary.hits)
        return std::nullopt;
    // The table stays at most half full; small, it stays in the cache.
    if (!full && 2 * (dictionary.texts.size() + 1) > dictionary.byHash.size()) {
        std::vector<std::uint32_t> larger(std::max<std::size_t>(64, 2 * dictionary.byHash.size()));
        const std::size_t mask = larger.size() - 1;
        for (std::uint32_t id = 0; id < dictionary.texts.size(); ++id) {
            const std::size_t hash = std::hash<std::u16string_view>()(dictionary.texts[id]);
            std::size_t slot = hash & mask;
            while (larger[slot] != 0)
                slot = (slot + 1) & mask;
            larger[slot] = hashTag(hash) | (id + 1);
        }
        dictionary.byHash = std::move(larger);
    }
    const std::size_t mask = dictionary.byHash.size() - 1;
    const std::size_t hash = std::hash<std::u16string_view>()(text);
    const std::uint32_t tag = hashTag(hash);
    std::size_t slot = hash & mask;
    for (; dictionary.byHash[slot] != 0; slot = (slot + 1) & mask) {
        const std::uint32_t held = dictionary.byHash[slot];
        const std::uint32_t id = (held & kIdMask) - 1;
        if ((held & ~kIdMask) == tag && sameText(dictionary.texts[id], text)) {
            dictionary.hits += full ? 1 : 0;
            dictionary.lastId = id;
            dictionary.hasLast = true;
            return id;
        }
    }
    if (full) {
        ++dictionary.misses;
        return std::nullopt;
    }
    char16_t* const kept = m_dictionaryTexts.allocate(text.size());
    std::copy(text.begin(), text.end(), kept);
    const auto id = static_cast<std::uint32_t>(dictionary.texts.size());
    dictionary.texts.emplace_back(kept, text.size());
    dictionary.byHash[slot] = tag | (id + 1);
    dictionary.lastId = id;
    dictionary.hasLast = true;
    return id;
}

void RowTable::append(const ResultRow& row)
{
    m_encoded.clear();
    for (std::size_t c = 0; c < kTexts; ++c) {
        const std::u16string& text = rowText(row, c);
        if (const auto id = text.empty() ? std::nullopt : dictionaryId(c, text))
            putNumber(m_encoded, std::uint64_t { *id } << 1);
        else
            putInline(m_encoded, text);
    }
    putBill(m_encoded, row.bill);
    // Checked at each new chunk, a megabyte of rows apart.
    const std::size_t chunks = m_bytes.chunkCount();
    std::uint8_t* const block = m_bytes.allocate(m_encoded.size());
    if (m_spareBytes != 0 && m_bytes.chunkCount() != chunks
        && !platform::addressSpaceLeft(m_spareBytes))
        throw std::bad_alloc();
    std::memcpy(block, m_encoded.data(), m_encoded.size());
    m_rows.push_back(block);
}

// Packed: every text in the row, in the machine's byte order; nothing
// outlives the process.
void RowTable::pack(std::string& out, const ResultRow& row)
{
    std::string body;
    for (std::size_t c = 0; c < kTexts; ++c)
        putInline(body, rowText(row, c));
    putBill(body, row.bill);
    if (body.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("RowTable: row too long");
    const auto length = static_cast<std::uint32_t>(body.size());
    out.append(reinterpret_cast<const char*>(&length), sizeof length);
    out += body;
}

void RowTable::appendPacked(std::string_view bytes)
{
    if (!m_partial.empty()) {
        m_partial += bytes;
        m_partial.erase(0, appendWholePacked(m_partial));
        return;
    }
    m_partial.assign(bytes.substr(appendWholePacked(bytes)));
}

std::size_t RowTable::appendWholePacked(std::string_view bytes)
{
    std::size_t taken = 0;
    for (;;) {
        std::uint32_t length = 0;
        if (bytes.size() - taken < sizeof length)
            return taken;
        std::memcpy(&length, bytes.data() + taken, sizeof length);
        const std::size_t at = taken + sizeof length;
        if (bytes.size() - at < length)
            return taken;
        takeRow<decltype(m_dictionaries)>(bytesOf(bytes.data() + at), nullptr, m_unpacked);
        append(m_unpacked);
        taken = at + length;
    }
}

std::u16string RowTable::text(std::size_t row, std::size_t column) const
{
    std::u16string out;
    if (column >= kTexts)
        return out;
    const std::uint8_t* at = m_rows[row];
    for (std::size_t c = 0; c < column; ++c)
        takeText(at, &m_dictionaries, c);
    takeText(at, &m_dictionaries, column).copyTo(out);
    return out;
}

PlanBill RowTable::bill(std::size_t row) const
{
    const std::uint8_t* at = m_rows[row];
    for (std::size_t c = 0; c < kTexts; ++c)
        takeText(at, &m_dictionaries, c);
    return takeBill(at);
}

void RowTable::copyRow(std::size_t row, ResultRow& out) const
{
    takeRow(m_rows[row], &m_dictionaries, out);
}

std::vector<std::uint32_t> RowTable::sort(std::size_t column, bool descending)
{
    std::vector<std::uint32_t> origin(m_rows.size());
    std::iota(origin.begin(), origin.end(), std::uint32_t { 0 });
    if (column >= kTexts)
        return origin;
    // Where each row's text starts, and the dictionary's texts in order, so
    // that two texts from it compare as two numbers.
    std::vector<const std::uint8_t*> keys(m_rows.size());
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        const std::uint8_t* at = m_rows[r];
        for (std::size_t c = 0; c < column; ++c)
            takeText(at, &m_dictionaries, c);
        keys[r] = at;
    }
    const std::vector<std::u16string_view>& kept = m_dictionaries[column].texts;
    std::vector<std::uint32_t> byText(kept.size());
    std::iota(byText.begin(), byText.end(), std::uint32_t { 0 });
    std::sort(byText.begin(), byText.end(),
        [&kept](std::uint32_t a, std::uint32_t b) { return kept[a] < kept[b]; });
    std::vector<std::uint32_t> rank(kept.size());
    for (std::size_t i = 0; i < byText.size(); ++i)
        rank[byText[i]] = static_cast<std::uint32_t>(i);

    std::stable_sort(origin.begin(), origin.end(), [&](std::uint32_t a, std::uint32_t b) {
        const std::uint8_t* left = keys[a];
        const std::uint8_t* right = keys[b];
        int order = 0;
        if (isDictionaryCode(left) && isDictionaryCode(right)) {
            const std::uint32_t leftRank = rank[takeNumber(left) >> 1];
            const std::uint32_t rightRank = rank[takeNumber(right) >> 1];
            order = leftRank < rightRank ? -1 : (leftRank > rightRank ? 1 : 0);
        } else {
            order = compareTexts(
                takeText(left, &m_dictionaries, column), takeText(right, &m_dictionaries, column));
        }
        return descending ? order > 0 : order < 0;
    });
    // The keys' room takes the rows in their new order, and they go back
    // over the old.
    for (std::size_t i = 0; i < origin.size(); ++i)
        keys[i] = m_rows[origin[i]];
    std::copy(keys.begin(), keys.end(), m_rows.begin());
    return origin;
}

void RowTable::clear()
{
    const std::size_t spare = m_spareBytes;
    *this = RowTable();
    m_spareBytes = spare;
}

} // namespace kumoroku
