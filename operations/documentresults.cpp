/*
 * Turns the save and edit results into user-facing sentences, with an empty string for success.
 * Lock failures borrow the folder lock's own texts, and a pack failure goes to
 * describePackFailure.
 */
#include "operations/documentresults.h"

#include "base/folderlock.h"
#include "operations/typedlemma.h"

namespace lexido {

std::string describeSaveFailure(const SaveResult& result, const std::string& shownPath)
{
    switch (result.status) {
    case SaveStatus::Saved:
        return {};
    case SaveStatus::NoFile:
        return "No dictionary is loaded, so there is no file to save the lemmata in. Nothing was saved.";
    case SaveStatus::NotLoadedWhole:
        return "The dictionary \"" + shownPath +
               "\" did not load completely, so the list does not hold its lemmata. Nothing was saved.";
    case SaveStatus::Busy:
        return lockBusyText(shownPath);
    case SaveStatus::LockFailed:
        // The message names the lock file derived from the dictionary's path, not the dictionary
        // itself.
        return lockFailedText(folderLockPath(shownPath), result.lockError);
    case SaveStatus::Cancelled:
        return "Nothing was saved; \"" + shownPath + "\" is as the other program left it.";
    case SaveStatus::PackFailed:
        // Pack failures leave the switch and are described by describePackFailure with the pack
        // details.
        break;
    }
    return describePackFailure(result.pack, shownPath);
}

std::string describeEditFailure(const EditResult& result)
{
    switch (result.status) {
    case EditStatus::Done:
        return {};
    case EditStatus::Duplicate:
        return kLemmaAlreadyPresent;
    case EditStatus::NoSuchLemma:
        return "No such lemma in the dictionary.";
    case EditStatus::Full:
        return "The list of lemmata cannot take more lemmata.";
    case EditStatus::WouldNotFit:
        break;
    }
    // TooManySymbols means every one of the kMaxDistinctBytes + 1 byte values would occur, one
    // more than a dictionary holds; any other fit failure is the text length limit.
    if (result.fit == PackStatus::TooManySymbols)
        return "The lemmata would use all " + std::to_string(kMaxDistinctBytes + 1) +
               " possible characters, and a dictionary can hold at most " + std::to_string(kMaxDistinctBytes) +
               " different ones.";
    return "The lemmata would take more than " + std::to_string(kMaxTextLength) +
           " characters (one line break after each word included), the most a dictionary can hold.";
}

std::string newSizeText(std::size_t count)
{
    return "New size is " + std::to_string(count) + " words";
}

} // namespace lexido
