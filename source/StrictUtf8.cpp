/*
 * Walks the bytes one sequence at a time; the lead byte picks the length and the range the second
 * byte must lie in. An empty text passes.
 */
#include "StrictUtf8.h"

bool isStrictUtf8 (const char* text, std::size_t size)
{
    const auto* s = reinterpret_cast<const unsigned char*> (text);
    // The bounds test comes first, so a sequence cut off at the end fails without a read past it.
    auto continuation = [s, size] (std::size_t i, unsigned lo = 0x80, unsigned hi = 0xbf) {
        return i < size && s[i] >= lo && s[i] <= hi;
    };
    for (std::size_t i = 0; i < size;)
    {
        const unsigned c = s[i];
        // C0 and C1 match no branch, as they could only begin overlong forms. ED A0 80, a
        // surrogate, fails because A0 is above the 9F allowed after ED.
        if (c < 0x80)
            i += 1;
        else if (c >= 0xc2 && c <= 0xdf && continuation (i + 1))
            i += 2;
        else if (c == 0xe0 && continuation (i + 1, 0xa0) && continuation (i + 2))
            i += 3;
        else if (((c >= 0xe1 && c <= 0xec) || c == 0xee || c == 0xef) && continuation (i + 1) && continuation (i + 2))
            i += 3;
        else if (c == 0xed && continuation (i + 1, 0x80, 0x9f) && continuation (i + 2))
            i += 3;
        else if (c == 0xf0 && continuation (i + 1, 0x90) && continuation (i + 2) && continuation (i + 3))
            i += 4;
        else if (c >= 0xf1 && c <= 0xf3 && continuation (i + 1) && continuation (i + 2) && continuation (i + 3))
            i += 4;
        else if (c == 0xf4 && continuation (i + 1, 0x80, 0x8f) && continuation (i + 2) && continuation (i + 3))
            i += 4;
        else
            return false;
    }
    return true;
}
