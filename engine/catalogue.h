// The 53 cities the quiz asks for, numbered as the window's controls are named:
// city k owns the dot "sp<k>" and the name label "lp<k>".
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace ormali {

inline constexpr int cityCount = 53;

// One city. Positions are in pixels from the top left of the main window's client
// area; a dot box is dotWidth x dotHeight, a name label one line of text high and labelWidth
// wide.
struct City
{
    int number;                // 1..53
    std::string_view name;     // text of the name label, UTF-8
    std::string_view question; // the name followed by " ?"
    int dotLeft;
    int dotTop;
    int labelLeft;
    int labelTop;
    int labelWidth;
};

// The box of every dot, which is all of it a click reaches; its circle fills rows 4 to 12.
inline constexpr int dotWidth = 9;
inline constexpr int dotHeight = 17;

// All 53 cities in number order: cities()[k - 1].number == k.
const std::array<City, cityCount> &cities();

// 1 <= k <= cityCount.
const City &city(int k);

// The cities whose dot has no red marker of the map beneath it: Arras, Lens and Valenciennes.
inline constexpr std::array<int, 3> citiesWithoutMarker{3, 21, 51};

// "sp17" and "lp17": the names of the dot and of the name label of city k.
std::string dotName(int k);
std::string labelName(int k);

// The number of a dot read from its name: the characters from the third on, at most
// two, as a decimal number ("sp7" -> 7, "sp17" -> 17). Returns 0 when they are not
// digits, which no control of the window is named like.
int dotNumber(std::string_view name);

} // namespace ormali
