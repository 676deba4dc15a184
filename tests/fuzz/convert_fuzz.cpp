// Typed numbers and flag texts: arbitrary text never crashes the
// conversions, and the properties the door relies on hold for any input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "door/console/convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);

    bool refused = false;
    std::uint16_t value = TextToInt(text, &refused);
    if (refused && value != 0) std::abort();
    // Leading blanks never change the answer.
    bool refusedBlank = false;
    if (TextToInt(" " + text, &refusedBlank) != value || refusedBlank != refused) std::abort();

    std::string upper = UpperText(text);
    if (upper.size() != text.size()) std::abort();
    for (char c : upper)
        if (c >= 'a' && c <= 'z') std::abort();

    std::uint8_t flags = FlagTextToByte(text);
    if (FlagTextToByte(FlagByteToText(flags)) != flags) std::abort();
    if (FlagTextToByte(upper) != flags) std::abort();

    if (size >= 3) {
        std::uint16_t word = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
        std::uint8_t width = data[2];
        std::string shown = WordToText(word, width);
        bool r = true;
        if (TextToInt(shown, &r) != word || r) std::abort();
        std::string signedShown = IntToText(static_cast<std::int16_t>(word), width);
        if (TextToInt(signedShown, &r) != word || r) std::abort();
        if (shown.size() < width || signedShown.size() < width) std::abort();
    }
    return 0;
}
