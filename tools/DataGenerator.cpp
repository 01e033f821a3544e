// kumoroku-datagen: writes the program's data file of fictional dial-up fee
// plans, the same bytes on every run.
//
//   kumoroku-datagen [--records N] [--plain] [--out FILE]
//
// N plans (default 1750, about 500 providers), code page 932, CRLF, header
// record first; SZDD-compressed unless --plain; to standard output unless
// --out is given.

#include "platform/SzddWriter.h"
#include "platform/text/JapaneseText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// splitmix64: small, fast and the same everywhere, unlike std distributions.
class Random final
{
public:
    // The seed fixes the whole sequence. Each draw moves the one shared state on, so adding,
    // removing or reordering a draw anywhere changes the data that follows it.
    explicit Random(std::uint64_t seed)
        : m_state(seed)
    {
    }

    std::uint64_t next()
    {
        // The state advances by an odd constant and wraps at 64 bits, which is well defined for
        // unsigned arithmetic; the shifts and multiplications below scramble only the copy in z.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [0, n).
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // Both ends can come up: between(1, 4) is 1 + below(4), so 1 to 4. high must not be less than
    // low, or below() would get a range of zero or less.
    int between(int low, int high) { return low + below(high - low + 1); }
    // below(100) yields 0 to 99, so chance(18) holds for the 18 values 0 to 17.
    bool chance(int percent) { return below(100) < percent; }

    // Entries have about equal odds, so a value listed twice comes up twice as often; several
    // tables below rely on this. The result refers into the given array, which must outlive it.
    template<typename T, std::size_t N>
    const T& pick(const std::array<T, N>& items)
    {
        return items[static_cast<std::size_t>(below(static_cast<int>(N)))];
    }

    // An index chosen by weight.
    template<std::size_t N>
    std::size_t weighted(const std::array<int, N>& weights)
    {
        // The weights are relative and need not add up to 100, but their sum must be above zero.
        int total = 0;
        for (int w : weights)
            total += w;
        // The roll is walked down through the weights. With 45, 20, 15, 12, 8 and a roll of 70,
        // taking off 45 leaves 25, taking off 20 leaves 5, and 5 is below 15, so the index is 2.
        int roll = below(total);
        for (std::size_t i = 0; i < N; ++i) {
            if (roll < weights[i])
                return i;
            roll -= weights[i];
        }
        // The roll is below the total, so with weights of zero or more the loop has already
        // returned; this only gives the function an end.
        return N - 1;
    }

private:
    std::uint64_t m_state;
};

// One syllable in three spellings, so that a provider's name and its URL can be built from the
// same draws. Strings are UTF-8, and a voiced half-width syllable takes two characters.
struct Syllable
{
    const char* full; // full-width katakana
    const char* half; // half-width katakana
    const char* roman;
};

// The stated size must match the number of rows: missing rows would be filled with null pointers,
// which pick() could hand out. Changing the rows or their order changes the generated file.
constexpr std::array<Syllable, 44> kSyllables { {
    { "カ", "ｶ", "ka" },
    { "キ", "ｷ", "ki" },
    { "ク", "ｸ", "ku" },
    { "コ", "ｺ", "ko" },
    { "サ", "ｻ", "sa" },
    { "シ", "ｼ", "shi" },
    { "ス", "ｽ", "su" },
    { "セ", "ｾ", "se" },
    { "タ", "ﾀ", "ta" },
    { "チ", "ﾁ", "chi" },
    { "ト", "ﾄ", "to" },
    { "ナ", "ﾅ", "na" },
    { "ニ", "ﾆ", "ni" },
    { "ノ", "ﾉ", "no" },
    { "ハ", "ﾊ", "ha" },
    { "ヒ", "ﾋ", "hi" },
    { "ホ", "ﾎ", "ho" },
    { "マ", "ﾏ", "ma" },
    { "ミ", "ﾐ", "mi" },
    { "ム", "ﾑ", "mu" },
    { "モ", "ﾓ", "mo" },
    { "ヤ", "ﾔ", "ya" },
    { "ユ", "ﾕ", "yu" },
    { "ヨ", "ﾖ", "yo" },
    { "ラ", "ﾗ", "ra" },
    { "リ", "ﾘ", "ri" },
    { "ル", "ﾙ", "ru" },
    { "レ", "ﾚ", "re" },
    { "ロ", "ﾛ", "ro" },
    { "ワ", "ﾜ", "wa" },
    { "ガ", "ｶﾞ", "ga" },
    { "ギ", "ｷﾞ", "gi" },
    { "ゴ", "ｺﾞ", "go" },
    { "ザ", "ｻﾞ", "za" },
    { "ゼ", "ｾﾞ", "ze" },
    { "ダ", "ﾀﾞ", "da" },
    { "ド", "ﾄﾞ", "do" },
    { "バ", "ﾊﾞ", "ba" },
    { "ブ", "ﾌﾞ", "bu" },
    { "ベ", "ﾍﾞ", "be" },
    { "パ", "ﾊﾟ", "pa" },
    { "ポ", "ﾎﾟ", "po" },
    { "ミ", "ﾐ", "mi" },
    { "ネ", "ﾈ", "ne" },
} };

// The ending of a provider name, in the spelling that goes with each way of writing the syllables
// before it.
struct Suffix
{
    const char* full;
    const char* half;
    const char* roman;
    const char* latin; // for names written in Latin letters
};

constexpr std::array<Suffix, 10> kSuffixes { {
    { "ネット", "ﾈｯﾄ", "net", "Net" },
    { "ネットワーク", "ﾈｯﾄﾜｰｸ", "network", "Network" },
    { "インターネット", "ｲﾝﾀｰﾈｯﾄ", "internet", "Internet" },
    { "ウェブ", "ｳｪﾌﾞ", "web", "Web" },
    { "コム", "ｺﾑ", "com", "Com" },
    { "ライン", "ﾗｲﾝ", "line", "Line" },
    { "ステーション", "ｽﾃｰｼｮﾝ", "station", "Station" },
    { "アクセス", "ｱｸｾｽ", "access", "Access" },
    { "ダイヤル", "ﾀﾞｲﾔﾙ", "dial", "Dial" },
    { "リンク", "ﾘﾝｸ", "link", "Link" },
} };

// Real area codes, grouped by region, for the access points.
constexpr std::array<std::array<const char*, 12>, 9> kRegions { {
    { "011", "0123", "0134", "0138", "0143", "0144", "0152", "0154", "0155", "0157", "0166",
        "0126" },
    { "017", "0172", "018", "019", "022", "023", "024", "0242", "0246", "0178", "0191", "0238" },
    { "03", "042", "043", "044", "045", "046", "047", "048", "049", "027", "028", "029" },
    { "025", "0258", "026", "0263", "055", "054", "053", "052", "0532", "0564", "058", "0584" },
    { "076", "0766", "0776", "0761", "0765", "0778", "0767", "0763", "0770", "0768", "0779",
        "076" },
    { "06", "072", "073", "075", "077", "078", "079", "0742", "0748", "0798", "0774", "0739" },
    { "082", "083", "084", "086", "0852", "0857", "0836", "0848", "0859", "0866", "0834", "0827" },
    { "087", "088", "089", "0886", "0877", "0883", "0897", "0898", "0875", "0880", "0887", "0895" },
    { "092", "093", "095", "096", "097", "0952", "0985", "099", "098", "0942", "0956", "0980" },
} };

constexpr std::array<const char*, 10> kFixedCourses { "ライトコース", "スタンダードコース",
    "ヘビーコース", "定額コース", "ナイト定額コース", "ファミリーコース", "エコノミーコース",
    "ＩＳＤＮ定額コース", "学割コース", "ｼﾝﾌﾟﾙｺｰｽ" };
constexpr std::array<const char*, 7> kHoursCourses { "ライトコース", "スタンダードコース",
    "お試しコース", "学割コース", "エコノミーコース", "ファミリーコース", "ｼﾝﾌﾟﾙｺｰｽ" };

// Four of the sixteen entries are empty, so about a quarter of the plans get no note. The entry
// with a comma carries its own quotes, which makePlan() has to merge with the course name.
constexpr std::array<const char*, 16> kNotes { "", "", "", "", "初期費用無料キャンペーン中",
    "深夜・早朝は定額", "メールアドレス追加可", "２か月目まで無料", "学生証の写しが必要",
    "法人契約のみ", "ホームページ容量追加可（1MB/100円）", "オンラインサインアップ可",
    "申込書は郵送", "ｻﾎﾟｰﾄ24時間", "\"メール5個, ML可\"", "市内通話エリア拡大中" };

// What the plans of one provider have in common. makePlan() copies these values into each plan
// line; the strings are already in their final field form, quotes included where a comma needs
// them.
struct Provider
{
    std::string name;
    std::string url;
    int joinFee = 0;
    std::string analog;
    std::string isdn;
    std::string piafs;
    std::string card;
    std::string bank;
    std::string access;
    // Must stay within 0 to 4, since makePlan() uses it as a row number without checking.
    int hpScale = 0; // index into the home page sizes
    // Takes effect only for plans that come with some home page space.
    bool cgi = false;
};

std::string upper(std::string text)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char can hold.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// ASCII letters and digits as their full-width forms (ＡＢＣ).
std::string fullWidth(std::string_view ascii)
{
    std::string out;
    for (const char c : ascii) {
        // Printable ASCII from 0x21 to 0x7E maps in order onto the block starting at U+FF01: 'A'
        // is 0x41, so 0xFF01 + 0x20 = 0xFF21. The three lines below write that as the UTF-8 bytes
        // EF BC A1. A space lies outside this range and must not be passed in.
        const auto code = 0xFF01U + static_cast<unsigned>(static_cast<unsigned char>(c) - 0x21);
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// Builds the access point field: area codes in text order, each followed by an underscore, the
// last one too, as in "03_045_".
std::string accessPoints(Random& random, bool national)
{
    std::vector<std::string> codes;
    // Drops a code that was already drawn, so the list can end up shorter than the number of
    // draws.
    auto add = [&](const char* code) {
        if (std::find(codes.begin(), codes.end(), code) == codes.end())
            codes.emplace_back(code);
    };
    if (national) {
        // One to four draws from each of the nine regions, so 9 to 36 draws in all.
        for (const auto& region : kRegions)
            for (int i = random.between(1, 4); i > 0; --i)
                add(random.pick(region));
    } else {
        const auto& region = random.pick(kRegions);
        // Relies on the first three codes of each region's row being its main cities, so keep them
        // in front when editing the table.
        add(region[static_cast<std::size_t>(random.below(3))]); // a main city
        for (int i = random.between(0, 4); i > 0; --i)
            add(random.pick(region));
    }
    // The codes are compared as text, not as numbers, so "0123" comes before "03".
    std::sort(codes.begin(), codes.end());
    std::string out;
    for (const std::string& code : codes)
        out += code + "_";
    // Added after sorting, so it stands last although it would sort first.
    if (random.chance(national ? 60 : 8))
        out += "0000_";
    return out;
}

// Draws one provider. The caller keeps the set of names for the whole run, which is what makes
// names differ between providers.
Provider makeProvider(Random& random, std::set<std::string>& names)
{
    Provider p;
    std::string roman;
    // Repeats the whole name draw until the name is new; the break after the insertion is the only
    // way out.
    for (int attempt = 0;; ++attempt) {
        std::string full;
        std::string half;
        // Declared outside the loop because the URL needs it afterwards, so each new attempt must
        // empty it first.
        roman.clear();
        for (int i = 0; i < 3; ++i) {
            const Syllable& s = random.pick(kSyllables);
            full += s.full;
            half += s.half;
            roman += s.roman;
        }
        const Suffix& suffix = random.pick(kSuffixes);
        // Letter forms spell the whole made-up word: short initials would
        // too often be some real company's.
        const std::string letters = upper(roman);
        // The case numbers are positions in the weight list: full-width katakana 45, half-width
        // 20, full-width letters 15, capitalised Latin 12, and upper case with a hyphen 8.
        switch (random.weighted(std::array { 45, 20, 15, 12, 8 })) {
        case 0:
            p.name = full + suffix.full;
            break;
        case 1:
            p.name = half + suffix.half;
            break;
        case 2:
            p.name = fullWidth(letters) + suffix.full;
            break;
        case 3:
            p.name = static_cast<char>(std::toupper(static_cast<unsigned char>(roman[0])))
                + roman.substr(1) + " " + suffix.latin;
            break;
        default:
            p.name = letters + "-" + upper(suffix.roman);
            break;
        }
        // From the 22nd try on, the attempt number is appended. It differs on each try, so the
        // loop ends even when the plain names are largely used up.
        if (attempt > 20)
            p.name += std::to_string(attempt);
        // insert() reports false in second when the name is already taken, which sends the loop
        // round again.
        if (names.insert(p.name).second) {
            // Half of the providers get the suffix in their host name as well, such as
            // "kasato-net". Only names are checked for uniqueness, so two providers may share a
            // URL.
            roman += random.chance(50) ? std::string("-") + suffix.roman : "";
            break;
        }
    }
    // The .example top-level domain is reserved, so these addresses cannot belong to a real site.
    p.url = random.chance(80) ? "http://www." + roman + ".example/"
                              : "http://" + roman + ".ne.example/";
    constexpr std::array kJoinFees { 0, 0, 500, 1000, 1000, 1500, 2000, 2000, 3000, 5000, 10000 };
    p.joinFee = random.pick(kJoinFees);
    p.analog = std::array<const char*, 4> { "56000", "33600", "28800",
        "14400" }[random.weighted(std::array { 70, 20, 8, 2 })];
    // Texts and weights pair up by position, so both lists must keep the same length. The
    // separators vary on purpose in the data, and the text with a comma is quoted to remain one
    // field.
    p.isdn = std::array<const char*, 7> { "64", "64/128", "\"64,128\"", "38.4/64", "57.6/64/128",
        "", "64 128" }[random.weighted(std::array { 30, 30, 8, 8, 6, 14, 4 })];
    p.piafs = std::array<const char*, 4> { "0", "1", "32",
        "64" }[random.weighted(std::array { 85, 5, 6, 4 })];
    p.card = std::array<const char*, 5> { "1", "2", "3", "0",
        "" }[random.weighted(std::array { 45, 10, 25, 15, 5 })];
    p.bank = std::array<const char*, 5> { "1", "2", "3", "0",
        "" }[random.weighted(std::array { 25, 35, 25, 10, 5 })];
    const bool national = random.chance(18);
    p.access = accessPoints(random, national);
    p.hpScale = random.between(0, 4);
    p.cgi = random.chance(40);
    return p;
}

// Whole numbers lose their decimals: 10.0 becomes "10" and 2.5 stays "2.5".
std::string hours(double value)
{
    char buffer[32];
    if (value == static_cast<int>(value))
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
    else
        std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

// One plan of p, as its 20 values joined by commas (UTF-8).
std::string makePlan(Random& random, const Provider& p)
{
    // These defaults stand for whatever a kind of plan does not set; a fixed rate plan, for
    // example, leaves both meter fields empty and the base time at 0.
    int type = 0;
    int fee = 0;
    int period = 1;
    std::string meterYen;
    std::string meterMinutes;
    double base = 0;
    int option = 0;
    std::string course;
    // Price and unit are drawn as one pair, so that they fit together.
    constexpr std::array<std::pair<const char*, const char*>, 6> kMeters { { { "10", "3" },
        { "10", "1" }, { "20", "1" }, { "5", "1" }, { "20", "3" }, { "100", "10" } } };
    switch (random.weighted(std::array { 40, 30, 22, 8 })) {
    case 0: { // fixed rate, monthly or longer periods
        type = 1;
        // 1500 to 4800 in steps of 100. The longer periods below derive their fee from this
        // monthly one.
        const int monthly = random.between(15, 48) * 100;
        switch (random.weighted(std::array { 70, 15, 10, 5 })) {
        case 0:
            fee = monthly;
            course = random.pick(kFixedCourses);
            break;
        case 1:
            period = 12;
            // Twelve months for the price of ten: 2000 a month gives 20000.
            fee = monthly * 10;
            course = "年間コース";
            break;
        case 2:
            period = 6;
            // 2000 a month gives 11000 for the half year; even the lowest monthly fee, 1500,
            // leaves 8000.
            fee = monthly * 6 - 1000;
            course = "半年コース";
            break;
        default:
            period = 3;
            // 2000 a month gives 5700 for the three months.
            fee = monthly * 3 - 300;
            course = "３か月コース";
            break;
        }
        break;
    }
    case 1: { // included hours, then metered
        type = 2;
        fee = random.between(5, 25) * 100;
        course = random.pick(kHoursCourses);
        const auto& meter = random.pick(kMeters);
        meterYen = meter.first;
        meterMinutes = meter.second;
        constexpr std::array kHours { 2.5, 3.0, 5.0, 7.5, 10.0, 15.0, 20.0, 25.0, 30.0, 50.0 };
        constexpr std::array kMinutes { 120.0, 150.0, 180.0, 300.0, 600.0 };
        // About one plan in five takes its base from the second list, so the same column holds
        // values on two scales, 2.5 to 50 and 120 to 600, with nothing in the line to tell them
        // apart.
        base = random.chance(80) ? random.pick(kHours) : random.pick(kMinutes);
        if (random.chance(10))
            option = random.between(20, 35) * 100;
        break;
    }
    case 2: { // metered
        type = 3;
        fee = random.chance(50) ? 0 : random.between(1, 5) * 100;
        // A plan without a basic fee has no billing period either, so the two are zero together.
        period = fee == 0 ? 0 : 1;
        const auto& meter = random.pick(kMeters);
        meterYen = meter.first;
        meterMinutes = meter.second;
        if (random.chance(12))
            option = random.between(20, 35) * 100;
        course = random.chance(80) ? "従量コース" : "お試しコース";
        break;
    }
    default: { // other kinds: prepaid, business, a code the search does not know
        type = std::array { 0, 4, 5 }[static_cast<std::size_t>(random.below(3))];
        fee = random.between(10, 100) * 100;
        period = random.chance(50) ? 0 : 1;
        course = random.chance(50) ? "プリペイドコース" : "法人コース";
        break;
    }
    }
    // The provider's hpScale selects the row and each plan draws its own column, so plans of one
    // provider stay in the same size class. Row 0 gives no space in two cases out of three.
    constexpr std::array<std::array<int, 3>, 5> kHomepage { { { 0, 0, 1 }, { 1, 2, 3 },
        { 3, 5, 10 }, { 10, 20, 30 }, { 50, 100, 999 } } };
    const int homepage
        = kHomepage[static_cast<std::size_t>(p.hpScale)][static_cast<std::size_t>(random.below(3))];
    // A plan with no home page space never offers CGI, whatever the provider has.
    const bool cgi = p.cgi && homepage > 0;
    // For a quoted note the opening quote moves in front of the course name and the note's own
    // closing quote ends the field, so the comma inside does not split it.
    std::string remarks = course;
    if (const std::string note = random.pick(kNotes); !note.empty())
        remarks
            = note.front() == '"' ? "\"" + course + "　" + note.substr(1) : course + "　" + note;

    // The order must match the header record written in main(), column by column; the empty value
    // is the spare column 予備. With fewer than 20 values the array would silently fill up with
    // empty ones at the end.
    const std::array<std::string, 20> values { p.name, p.url, std::to_string(p.joinFee),
        std::to_string(type), std::to_string(fee), std::to_string(period), meterYen, meterMinutes,
        hours(base), p.analog, p.isdn, std::to_string(homepage), cgi ? "1" : "0", p.piafs, "",
        p.card, p.bank, p.access, std::to_string(option), remarks };
    // Nothing is quoted or escaped here, so a value containing a comma must arrive with its quotes
    // in place.
    std::string line = values.front();
    for (std::size_t i = 1; i < values.size(); ++i)
        line += ',' + values[i];
    return line;
}

// Appends one record with its CRLF. The text is encoded first, so on failure out is left as it
// was.
bool appendCp932(std::string& out, const std::string& utf8)
{
    const auto encoded = kumoroku::text::encodeCp932(kumoroku::text::fromUtf8(utf8));
    if (!encoded)
        return false;
    out += *encoded;
    out += "\r\n";
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    long records = 1750;
    bool plain = false;
    std::string outPath;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option that lacks its value does not match here and ends in the usage message with
        // exit code 2.
        if (arg == "--records" && i + 1 < argc) {
            records = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--plain") {
            plain = true;
        } else if (arg == "--out" && i + 1 < argc) {
            outPath = argv[++i];
        } else {
            std::fprintf(stderr, "usage: kumoroku-datagen [--records N] [--plain] [--out FILE]\n");
            return 2;
        }
    }
    // Zero is allowed and gives a file with the header record alone.
    if (records < 0) {
        std::fprintf(stderr, "kumoroku-datagen: the number of records must not be negative\n");
        return 2;
    }

    // A fixed seed, not the time, is what keeps the output identical between runs.
    Random random(0x4B554D4F524F4B55ULL);
    std::set<std::string> names;
    std::string text;
    // The header record: the search skips every record named "名前".
    const bool headerEncoded = appendCp932(text,
        "名前,URL,入会金,種別,料金,期間,従量料金,従量単位,基本時間,アナログ,ISDN,HP容量,CGI,"
        "PIAFS,予備,カード,銀行,アクセスポイント,固定オプション,備考");
    if (!headerEncoded)
        return 1;
    long written = 0;
    while (written < records) {
        const Provider provider = makeProvider(random, names);
        // weighted() returns 0 to 7, so a provider has one to eight plans. The average is 3.35,
        // which for 1750 records makes a little over 500 providers.
        const long plans
            = 1 + static_cast<long>(random.weighted(std::array { 24, 18, 17, 13, 10, 8, 6, 4 }));
        // The record limit is tested here too, so the last provider may be cut short and the count
        // comes out exact.
        for (long i = 0; i < plans && written < records; ++i, ++written) {
            if (!appendCp932(text, makePlan(random, provider))) {
                std::fprintf(stderr, "kumoroku-datagen: a text has no code page 932 form\n");
                return 1;
            }
        }
    }

    const std::string bytes = plain ? text : kumoroku::platform::SzddWriter::compress(text, 't');
    if (outPath.empty()) {
        std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing before the stream is tested lets a failed write show in the exit code.
        std::cout.flush();
        return std::cout ? 0 : 1;
    }
    // Binary mode keeps the CRLF pairs and the compressed bytes from being translated on platforms
    // that do so.
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing writes out what is still buffered, so it must come before the test. A failed open,
    // write or close all leave the stream in a failed state, and one check covers them.
    out.close();
    if (!out) {
        std::fprintf(stderr, "kumoroku-datagen: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}
