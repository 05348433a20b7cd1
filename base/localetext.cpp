#include "base/localetext.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uset.h>

#include "base/textcodec.h"

namespace lexido {
namespace {

struct CollatorCloser {
    void operator()(UCollator* c) const { ucol_close(c); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

struct Collation {
    CollatorPtr caseless;  // secondary strength: case ignored, accents significant
    CollatorPtr caseAware; // tertiary strength: case distinguished last
    std::string locale;
    // The collation orders ASCII letters as the alphabet does, one weight per
    // letter and no contraction: two texts of such letters then compare as
    // their lower-case forms do, without asking ICU.
    bool plainAsciiLetters = false;
};

bool isAsciiLetter(UChar32 c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether the locale leaves the ASCII letters as the root collation has them
// (where they sort alphabetically at the primary level, case only at the
// tertiary), judged from ICU's own list of what the locale changes.
bool leavesAsciiLettersAlone(const UCollator* coll)
{
    UErrorCode status = U_ZERO_ERROR;
    if (ucol_getAttribute(coll, UCOL_CASE_LEVEL, &status) != UCOL_OFF || U_FAILURE(status))
        return false;
    USet* tailored = ucol_getTailoredSet(coll, &status);
    if (U_FAILURE(status) || !tailored)
        return false;
    bool alone = true;
    const int32_t items = uset_getItemCount(tailored);
    for (int32_t k = 0; k < items && alone; ++k) {
        UChar32 start = 0;
        UChar32 end = 0;
        UChar str[64];
        status = U_ZERO_ERROR;
        const int32_t len = uset_getItem(tailored, k, &start, &end, str, 64, &status);
        if (U_FAILURE(status)) {
            alone = false;
        } else if (len == 0) {
            alone = end < 'A' || start > 'z' || (start > 'Z' && end < 'a');
        } else {
            for (int32_t i = 0; i < len && alone; ++i)
                alone = !isAsciiLetter(str[i]);
        }
    }
    uset_close(tailored);
    return alone;
}

std::mutex g_setMutex;
Collation* g_current = nullptr;
// Collations replaced by setCollationLocale stay alive: another thread may
// still be comparing with them, and the program switches at most a few times.
std::vector<std::unique_ptr<Collation>> g_all;

std::unique_ptr<Collation> openCollation(const std::string& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    CollatorPtr caseless(ucol_open(locale.c_str(), &status));
    if (U_FAILURE(status))
        return nullptr;
    ucol_setStrength(caseless.get(), UCOL_SECONDARY);
    status = U_ZERO_ERROR;
    CollatorPtr caseAware(ucol_open(locale.c_str(), &status));
    if (U_FAILURE(status))
        return nullptr;
    ucol_setStrength(caseAware.get(), UCOL_TERTIARY);
    auto c = std::make_unique<Collation>();
    c->caseless = std::move(caseless);
    c->caseAware = std::move(caseAware);
    c->locale = locale;
    c->plainAsciiLetters = leavesAsciiLettersAlone(c->caseless.get());
    return c;
}

const Collation& collation()
{
    Collation* c = g_current;
    if (c)
        return *c;
    std::lock_guard<std::mutex> lock(g_setMutex);
    if (!g_current) {
        auto opened = openCollation(collationLocaleFromEnvironment());
        if (!opened)
            opened = openCollation("");
        if (!opened)
            throw std::runtime_error("ICU cannot open a collator");
        g_current = opened.get();
        g_all.push_back(std::move(opened));
    }
    return *g_current;
}

const std::array<char16_t, 256>& utf16Table()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[b] = static_cast<char16_t>(cp1252ToCodePoint(static_cast<unsigned char>(b)));
        return t;
    }();
    return table;
}

// Windows-1252 text as UTF-16, on the stack for the usual short lemma.
class Utf16Text {
public:
    explicit Utf16Text(std::string_view text)
    {
        const auto& t = utf16Table();
        UChar* out = m_small;
        if (text.size() > kSmall) {
            m_large.resize(text.size());
            out = m_large.data();
        }
        for (std::size_t i = 0; i < text.size(); ++i)
            out[i] = t[static_cast<unsigned char>(text[i])];
        m_data = out;
        m_length = static_cast<int32_t>(text.size());
    }
    const UChar* data() const { return m_data; }
    int32_t length() const { return m_length; }

private:
    static constexpr std::size_t kSmall = 128;
    UChar m_small[kSmall];
    std::vector<UChar> m_large;
    const UChar* m_data;
    int32_t m_length;
};

int compareWith(const UCollator* coll, std::string_view a, std::string_view b)
{
    if (a == b)
        return 0;
    Utf16Text ua(a);
    Utf16Text ub(b);
    return static_cast<int>(ucol_strcoll(coll, ua.data(), ua.length(), ub.data(), ub.length()));
}

const std::array<unsigned char, 256>& lowerTable()
{
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int b = 0; b < 256; ++b) {
            t[b] = static_cast<unsigned char>(b);
            char32_t cp = cp1252ToCodePoint(static_cast<unsigned char>(b));
            char32_t lower = static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp)));
            if (lower == cp)
                continue;
            int lb = codePointToCp1252(lower);
            if (lb >= 0)
                t[b] = static_cast<unsigned char>(lb);
        }
        return t;
    }();
    return table;
}

// Lower-case ASCII letter of a byte, 0 for any other byte.
constexpr std::array<unsigned char, 256> kAsciiLetter = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 'a'; c <= 'z'; ++c) {
        t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c);
        t[static_cast<std::size_t>(c - 'a' + 'A')] = static_cast<unsigned char>(c);
    }
    return t;
}();

constexpr int kUndecided = 2;

// Compares texts that begin with ASCII letters as far as that settles the
// order: the first letter that differs (case ignored) decides, and a text
// that ends where the other goes on with a letter comes first. Anything else
// is left to the collator.
int compareAsciiLetters(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = kAsciiLetter[static_cast<unsigned char>(a[i])];
        const unsigned char cb = kAsciiLetter[static_cast<unsigned char>(b[i])];
        if (!ca || !cb)
            return kUndecided;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    if (a.size() > n)
        return kAsciiLetter[static_cast<unsigned char>(a[n])] ? 1 : kUndecided;
    return kAsciiLetter[static_cast<unsigned char>(b[n])] ? -1 : kUndecided;
}

} // namespace

int AnsiCompareText(std::string_view a, std::string_view b)
{
    const Collation& c = collation();
    if (c.plainAsciiLetters) {
        const int quick = compareAsciiLetters(a, b);
        if (quick != kUndecided)
            return quick;
    }
    return compareWith(c.caseless.get(), a, b);
}

int AnsiCompareStr(std::string_view a, std::string_view b)
{
    return compareWith(collation().caseAware.get(), a, b);
}

const std::array<unsigned char, 256>& ansiLowerTable()
{
    return lowerTable();
}

void AnsiLowerCaseInPlace(std::string& text)
{
    const auto& t = lowerTable();
    for (char& c : text)
        c = static_cast<char>(t[static_cast<unsigned char>(c)]);
}

std::string AnsiLowerCase(std::string_view text)
{
    std::string out(text);
    AnsiLowerCaseInPlace(out);
    return out;
}

void appendSortKey(std::string_view text, std::string& out)
{
    const UCollator* coll = collation().caseless.get();
    Utf16Text u(text);
    const std::size_t start = out.size();
    std::size_t room = text.size() * 3 + 16;
    for (;;) {
        out.resize(start + room);
        int32_t n = ucol_getSortKey(coll, u.data(), u.length(), reinterpret_cast<uint8_t*>(out.data() + start),
                                    static_cast<int32_t>(room));
        if (n <= 0) {
            out.resize(start);
            out.push_back('\0');
            return;
        }
        if (static_cast<std::size_t>(n) <= room) {
            out.resize(start + static_cast<std::size_t>(n));
            return;
        }
        room = static_cast<std::size_t>(n);
    }
}

bool setCollationLocale(const std::string& icuLocale)
{
    auto opened = openCollation(icuLocale);
    if (!opened)
        return false;
    std::lock_guard<std::mutex> lock(g_setMutex);
    g_current = opened.get();
    g_all.push_back(std::move(opened));
    return true;
}

std::string collationLocaleFromEnvironment()
{
    const char* names[] = {"LC_ALL", "LC_COLLATE", "LANG"};
    std::string value;
    for (const char* name : names) {
        const char* v = std::getenv(name);
        if (v && *v) {
            value = v;
            break;
        }
    }
    // "de_DE.UTF-8@euro" -> "de_DE"
    auto cut = value.find_first_of(".@");
    if (cut != std::string::npos)
        value.resize(cut);
    if (value == "C" || value == "POSIX")
        value.clear();
    return value;
}

} // namespace lexido
