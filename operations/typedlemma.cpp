#include "operations/typedlemma.h"

#include "base/invisible.h"
#include "base/textcodec.h"

namespace lexido {

namespace {

// A lemma's text in Windows-1252, as long as a typed one may be: the part of
// the typed rules that a lemma stored already meets too.
TypedLemma convertedLemma(std::string_view utf8)
{
    TypedLemma result;
    if (utf8.empty()) {
        result.status = TypedLemma::Status::Empty;
        return result;
    }
    // The conversion refuses a NUL, which would end the whole text there.
    Cp1252Conversion converted = utf8ToCp1252(utf8);
    if (!converted.ok) {
        result.status = TypedLemma::Status::Invalid;
        result.problem = describeCp1252Failure(converted);
        return result;
    }
    if (converted.text.size() > kMaxTypedLemmaLength) {
        result.status = TypedLemma::Status::Invalid;
        result.problem = "A lemma has at most " + std::to_string(kMaxTypedLemmaLength) + " characters.";
        return result;
    }
    result.text = std::move(converted.text);
    return result;
}

TypedLemma refusedLemma(std::string problem)
{
    TypedLemma result;
    result.status = TypedLemma::Status::Invalid;
    result.problem = std::move(problem);
    return result;
}

} // namespace

TypedLemma typedLemma(std::string_view utf8)
{
    // A lemma is one line of the dictionary's text, shown as it is: a line
    // break would split it, a tab or an escape sequence would reach the
    // screens that print it. A byte below 0x80 is that character in UTF-8
    // whatever surrounds it, so the bytes typed can be looked at directly.
    for (const char c : utf8) {
        if ((c >= 0x00 && c <= 0x1F) || c == 0x7F)
            return refusedLemma("A lemma cannot contain control characters");
    }
    // Nor may it hold what shows as nothing (a soft hyphen, a C1 control, a
    // no-break space at an end): it would look like a lemma it is not.
    if (findInvisible(utf8))
        return refusedLemma("A lemma cannot contain invisible characters");
    return convertedLemma(utf8);
}

TypedLemma namedLemma(std::string_view utf8)
{
    return convertedLemma(utf8);
}

} // namespace lexido
