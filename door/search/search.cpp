// The two search commands: "$" asks for items and moves to the next user
// that matches them, "%" repeats the last "$". Nothing is shown while the
// pass runs; the form keeps the starting user until the outcome is known.
#include <cstdint>

#include "door/console/remote.h"
#include "door/form/form.h"
#include "door/search/matching.h"
#include "door/search/scan.h"
#include "door/state/door_state.h"

CriteriaList SearchCriteria;

namespace {

// The starting user is never the result, even when it matches: the search
// is for another user.
void ScanAndShow(bool scan) {
    const std::int32_t start = Door.CurrentRecordNumber;
    bool found = false;
    const CriteriaTest test = PrepareCriteria(SearchCriteria);
    if (scan)
        found = ScanOnePass([start, &test](const UserRecord& user, std::int32_t n) {
            return n != start && MatchesCriteria(test, user);
        });
    if (found)
        ShowUserValues();
    else
        ShowMessage("No matching user found.");
}

}  // namespace

void StartSearch() {
    EnterItems(SearchCriteria, EntryMode::Search);
    ScanAndShow(SearchCriteria.Count > 0);
    RestoreCommandLine();
}

// With no items every user matches, so "%" then steps like ">".
void FindNext() { ScanAndShow(true); }
