#pragma once

// Which words aspell takes into a personal word list. Aspell loads such a list
// only when every word in it is valid for the list's language, and refuses the
// whole list for one word that is not ("Error: The word "nº" is invalid").
// What is valid comes from two of aspell's data files: LANG.dat names the
// language's 8-bit character set and its special characters (the ones allowed
// in a word besides letters, each at the beginning, in the middle or at the
// end), and CHARSET.cset says which of the set's characters are letters.
// CHARSET.cmap says what aspell writes for a character outside the set: a
// letter without its accent ("Ā" as "A"), "oe" for "œ", "'" for "’", and "?"
// for anything it has no substitute for.
//
// The files are read from aspell's data folders; for en, de, fr and it, rules
// of our own stand in when the files are not installed. Nothing here runs
// aspell or reads the environment.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lexido {

// A character that a language allows in a word besides its letters, and where.
struct AspellSpecial {
    char32_t character = 0;
    bool begin = false;  // as the first character
    bool middle = false; // between two others
    bool end = false;    // as the last character
    bool operator==(const AspellSpecial&) const = default;
};

struct AspellRules {
    std::string language; // "en"
    std::string charset;  // aspell's name of the language's character set: "iso8859-1", "iso8859-15", "koi8-r"...
    std::string source;   // as shown to the user: "aspell's data files in /usr/lib/aspell" or "built-in rules"
    std::set<char32_t> characters; // every character of the set, as Unicode code points
    std::set<char32_t> letters;    // those of them that aspell counts as letters
    // Characters outside the set (alone, or a letter followed by combining
    // marks) and the characters of the set that aspell writes for them;
    // empty for the ones it drops. Anything else outside the set becomes "?".
    std::map<std::u32string, std::u32string> substitutes;
    std::vector<AspellSpecial> specials;
};

// Where aspell's language data files (LANG.dat, CHARSET.cset, CHARSET.cmap)
// lie on Debian (aspell's data-dir and dict-dir, both /usr/lib/aspell).
std::vector<std::string> defaultAspellDataDirs();

// The languages aspell knows: the ones with a LANG.dat in the data folders
// whose character set can be read, sorted. Only a file that names itself as
// its language counts, so the affix and phonetic files beside them do not.
// When the folders hold none, the languages with built-in rules: de, en, fr,
// it.
std::vector<std::string> aspellLanguages(const std::vector<std::string>& dataDirs = defaultAspellDataDirs());

// The rules of a language: from its LANG.dat and its character set's files
// in the first folder that has each, else the built-in rules for en, de, fr
// and it; nothing for a language aspell does not know (names are case
// sensitive, and "en_US" is a dictionary of aspell's, not a language).
std::optional<AspellRules> aspellRules(std::string_view language,
                                       const std::vector<std::string>& dataDirs = defaultAspellDataDirs());

// Empty when aspell would take the word (UTF-8) into a personal word list of
// the rules' language; else a short English reason in UTF-8, such as
// "\"º\" is not a letter of aspell's en" or "\"'\" cannot end a word in
// aspell's en".
std::string aspellRefusal(const AspellRules& rules, std::string_view utf8Word);

} // namespace lexido
