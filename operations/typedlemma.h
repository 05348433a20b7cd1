#pragma once

// The rules for a lemma the user types (the editor, lexido-cli's words).

#include <cstddef>
#include <string>
#include <string_view>

namespace lexido {

// The input box takes at most this many characters; a word given to
// lexido-cli follows the same rule.
constexpr std::size_t kMaxTypedLemmaLength = 255;

// The refusal of a lemma equal to one already present, case ignored.
inline constexpr const char* kLemmaAlreadyPresent = "Lemma already persent";

struct TypedLemma {
    enum class Status { Ok, Empty, Invalid };
    Status status = Status::Ok;
    std::string text;    // Windows-1252, when Ok
    std::string problem; // UTF-8 sentence, when Invalid
    bool ok() const { return status == Status::Ok; }
};

// A lemma as the user typed it (UTF-8): not empty, at most 255 characters,
// no control character (0x00-0x1F and 0x7F: a line break would cut the lemma
// in two in the file, an escape would reach a terminal), no other invisible
// character (base/invisible.h), and nothing that Windows-1252 cannot hold. A
// control character is refused with the problem "A lemma cannot contain
// control characters", another invisible one with "A lemma cannot contain
// invisible characters".
TypedLemma typedLemma(std::string_view utf8);

// A word that names a lemma to find in the dictionary (to delete it): the
// rules of typedLemma but for the control and invisible characters, which a
// stored lemma may hold (written by pack or an older version) and which it
// must remain possible to take out.
TypedLemma namedLemma(std::string_view utf8);

} // namespace lexido
