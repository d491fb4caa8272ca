#include "keyletter.h"

#include <Qt>

#include <string_view>

namespace ormali::keys {

namespace {

// The letters of a US keyboard's three rows of letters, by X/xkb key code: Q to P from 24, A to L
// from 38, Z to M from 52 (evdev KEY_Q = 16, KEY_A = 30, KEY_Z = 44, plus 8). The rows stand end
// to end in one table, so that a row read one key too far finds the next row's first letter
// rather than a terminating zero that would pass for "no letter".
constexpr std::string_view usLetters = "QWERTYUIOP"
                                       "ASDFGHJKL"
                                       "ZXCVBNM";
struct LetterRow
{
    std::uint32_t firstKeycode;
    std::size_t from; // in usLetters
    std::size_t count;
};
constexpr LetterRow usRows[] = {{24, 0, 10}, {38, 10, 9}, {52, 19, 7}};

// The letter that the key of that X/xkb key code carries on a US keyboard; 0 for a key of no
// letter.
char usLetterAt(std::uint32_t xkbKeycode)
{
    for (const LetterRow &row : usRows) {
        if (xkbKeycode >= row.firstKeycode && xkbKeycode < row.firstKeycode + row.count)
            return usLetters[row.from + (xkbKeycode - row.firstKeycode)];
    }
    return 0;
}

} // namespace

char latinLetter(int key)
{
    if (key < Qt::Key_A || key > Qt::Key_Z)
        return 0;
    return char('A' + (key - Qt::Key_A));
}

char keyLetter(int key, std::uint32_t nativeScanCode, bool xkbKeyCodes)
{
    if (const char own = latinLetter(key))
        return own;
    return xkbKeyCodes ? usLetterAt(nativeScanCode) : 0;
}

} // namespace ormali::keys
