/*
 * Builds the blank user record; the zeroing must come first, since it would wipe the texts.
 */
#include "door/record/user_record.h"

#include <cstring>

UserRecord NewUserTemplate() {
    UserRecord r;
    std::memset(&r, 0, sizeof r);
    r.Name.Assign("New User");
    r.Location.Assign("Location");
    r.LastTime.Assign("00:00");
    r.LastDate.Assign("01-01-90");
    return r;
}
