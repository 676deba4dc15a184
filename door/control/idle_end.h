// The end of the door for a caller who left it idle: ended in order, as "Q"
// ends it, with the record on the form written back.
#pragma once

void EndForIdleCaller();
