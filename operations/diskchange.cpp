/*
 * Builds the sentences the windows show for a dictionary file changed on disk or found damaged.
 * conflictQuestion gives no text for DiskChange::None. It offers Yes only when the changed file
 * still reads as a dictionary; the other cases get fewer answers.
 */
#include "operations/diskchange.h"

namespace lexido {

std::string conflictQuestion(DiskChange change, const std::string& shownName)
{
    switch (change) {
    case DiskChange::None:
        return {};
    case DiskChange::Deleted:
        return shownName + " was deleted by another program. Save it again?";
    case DiskChange::Undecodable:
        // There is no content to apply the changes to: only No and Cancel.
        return shownName +
               " was changed by another program after Lexido loaded it, and it no longer reads as a dictionary.\n"
               "No: replace it with your list\n"
               "Cancel: write nothing";
    // Changed leaves the switch so the full three-answer question below is built.
    case DiskChange::Changed:
        break;
    }
    return shownName + " was changed by another program after Lexido loaded it.\n"
                       "Yes: apply your changes to its current content\n"
                       "No: replace it with your list\n"
                       "Cancel: write nothing";
}

std::string damagedFileText(const std::string& shownName)
{
    return shownName + " looks damaged: some lemmata may differ from what was saved. Saving will keep the damage.";
}

} // namespace lexido
