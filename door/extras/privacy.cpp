// The privacy toggle. The mode only changes what the form shows: the record
// holds the password in clear either way. The private text is wider than
// the field, so it also covers the five places after it.
#include "door/extras/privacy.h"

#include <string>

#include "door/console/remote.h"
#include "door/form/slot_text.h"
#include "door/state/door_state.h"

namespace {

constexpr int kPasswordColumn = 13, kPasswordRow = 7, kPasswordWidth = 15;
constexpr char kSquare = '\xFE';  // the small filled square of code page 437

}  // namespace

void TogglePrivateMode() {
    Door.PrivateMode = !Door.PrivateMode;
    std::string text = Door.PrivateMode
                           ? std::string(7, kSquare) + std::string(13, ' ')
                           : PaddedTo(Door.CurrentUser.Password.View(), kPasswordWidth);
    WriteFieldAt(kPasswordColumn, kPasswordRow, Door.ValueColour, text);
}
