// Length-prefixed text of fixed capacity: one length byte, then room for
// Capacity characters. This is the on-disk form of every text field of a
// user record and of the configuration block, so it must stay a plain
// array of bytes with no padding and no hidden members.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <std::size_t Capacity>
struct ShortString {
    static_assert(Capacity >= 1 && Capacity <= 255);
    static constexpr std::size_t kCapacity = Capacity;

    std::uint8_t length;
    char chars[Capacity];

    // A damaged record may carry a length byte above the capacity; the text
    // is then read as the whole field and never beyond it.
    std::size_t Size() const { return length > Capacity ? Capacity : length; }
    std::string_view View() const { return std::string_view(chars, Size()); }
    std::string Str() const { return std::string(View()); }

    // Sets the text, cut to the capacity. Characters beyond the new length
    // keep whatever they held, as on disk.
    void Assign(std::string_view text) {
        std::size_t n = text.size() > Capacity ? Capacity : text.size();
        std::memcpy(chars, text.data(), n);
        length = static_cast<std::uint8_t>(n);
    }

    // Sets the text and blanks the rest of the field, as a text typed over
    // its whole slot leaves it: nothing of an older, longer text stays
    // behind the new length.
    void AssignPadded(std::string_view text) {
        Assign(text);
        std::memset(chars + length, ' ', Capacity - length);
    }
};

static_assert(sizeof(ShortString<35>) == 36);
static_assert(alignof(ShortString<35>) == 1);
