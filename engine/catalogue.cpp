/*
 * Holds the fixed table of cities and converts between a city's number and the names of its two
 * controls. The table is built at compile time and its texts are views of string literals, so
 * references and views taken from it stay valid for the whole run. A row's place matters as much
 * as its number field: lookup goes by position and never reads that field, so the rows must stay
 * in number order without gaps. Game builds control names from numbers here, and turns a clicked
 * dot's name back into a number.
 */
#include "catalogue.h"

#include <cassert>

namespace ormali {

namespace {

// Numbered alphabetically for 1 to 51; Le Mans and Angers were added last.
constexpr std::array<City, cityCount> catalogue{{
    {1, "Ajaccio", "Ajaccio ?", 572, 509, 534, 511, 35},
    {2, "Amiens", "Amiens ?", 291, 67, 280, 81, 34},
    {3, "Arras", "Arras ?", 311, 48, 321, 59, 24},
    {4, "Avignon", "Avignon ?", 423, 435, 428, 425, 39},
    {5, "Bastia", "Bastia ?", 600, 467, 568, 466, 29},
    {6, "Bayonne", "Bayonne ?", 140, 474, 132, 462, 42},
    {7, "Besançon", "Besançon ?", 452, 224, 438, 213, 48},
    {8, "Bordeaux", "Bordeaux ?", 178, 390, 159, 405, 45},
    {9, "Bourges", "Bourges ?", 310, 252, 292, 241, 39},
    {10, "Brest", "Brest ?", 16, 160, 26, 161, 24},
    {11, "Caen", "Caen ?", 193, 122, 189, 136, 25},
    {12, "Calais", "Calais ?", 280, 9, 251, 10, 28},
    {13, "Chambéry", "Chambéry ?", 458, 328, 442, 319, 47},
    {14, "Cherbourg", "Cherbourg ?", 142, 91, 127, 106, 49},
    {15, "Clermont-Ferrand", "Clermont-Ferrand ?", 345, 324, 296, 312, 80},
    {16, "Dijon", "Dijon ?", 415, 222, 390, 223, 24},
    {17, "Dunkerque", "Dunkerque ?", 299, 1, 310, 1, 53},
    {18, "Grenoble", "Grenoble ?", 454, 353, 450, 367, 43},
    {19, "La Rochelle", "La Rochelle ?", 160, 310, 147, 299, 57},
    {20, "Le Havre", "Le Havre ?", 209, 99, 185, 88, 44},
    {21, "Lens", "Lens ?", 312, 36, 287, 33, 23},
    {22, "Lille", "Lille ?", 320, 27, 329, 23, 18},
    {23, "Limoges", "Limoges ?", 262, 330, 220, 331, 39},
    {24, "Lorient", "Lorient ?", 61, 204, 50, 193, 32},
    {25, "Lyon", "Lyon ?", 412, 323, 403, 312, 23},
    {26, "Marseille", "Marseille ?", 449, 472, 423, 487, 41},
    {27, "Metz", "Metz ?", 454, 103, 429, 104, 23},
    {28, "Monaco", "Monaco ?", 520, 439, 532, 442, 39},
    {29, "Montpellier", "Montpellier ?", 378, 457, 335, 449, 51},
    {30, "Mulhouse", "Mulhouse ?", 506, 180, 517, 181, 46},
    {31, "Nancy", "Nancy ?", 459, 127, 446, 141, 31},
    {32, "Nantes", "Nantes ?", 140, 243, 139, 257, 34},
    {33, "Nice", "Nice ?", 513, 450, 489, 451, 22},
    {34, "Nîmes", "Nîmes ?", 399, 445, 377, 434, 31},
    {35, "Orléans", "Orléans ?", 280, 195, 268, 185, 36},
    {36, "Paris", "Paris ?", 300, 141, 292, 156, 23},
    {37, "Pau", "Pau ?", 194, 488, 189, 502, 19},
    {38, "Perpignan", "Perpignan ?", 337, 522, 288, 525, 48},
    {39, "Poitiers", "Poitiers ?", 215, 280, 206, 270, 34},
    {40, "Reims", "Reims ?", 369, 107, 359, 121, 29},
    {41, "Rennes", "Rennes ?", 136, 185, 122, 172, 37},
    {42, "Rouen", "Rouen ?", 249, 106, 260, 107, 32},
    {43, "Saint-Etienne", "Saint-Etienne ?", 395, 344, 331, 354, 63},
    {44, "Saint-Nazaire", "Saint-Nazaire ?", 108, 237, 78, 225, 63},
    {45, "Strasbourg", "Strasbourg ?", 514, 126, 509, 140, 51},
    {46, "Toulon", "Toulon ?", 473, 477, 484, 482, 33},
    {47, "Toulouse", "Toulouse ?", 271, 468, 260, 457, 44},
    {48, "Tours", "Tours ?", 234, 226, 245, 223, 27},
    {49, "Troyes", "Troyes ?", 373, 166, 384, 169, 32},
    {50, "Valence", "Valence ?", 423, 374, 410, 388, 39},
    {51, "Valenciennes", "Valenciennes ?", 336, 38, 346, 42, 64},
    {52, "Le Mans", "Le Mans ?", 210, 194, 189, 184, 41},
    {53, "Angers", "Angers ?", 179, 232, 169, 221, 33},
}};

} // namespace

const std::array<City, cityCount> &cities()
{
    // Hands out the table itself, not a copy.
    return catalogue;
}

const City &city(int k)
{
    // Checks only builds without NDEBUG, so callers keep k in range themselves, as Game's loops
    // from 1 to cityCount do.
    assert(k >= 1 && k <= cityCount);
    // Numbers start at 1 and the array at 0: city 25, Lyon, is element 24.
    return catalogue[static_cast<std::size_t>(k - 1)];
}

std::string dotName(int k)
{
    // No zero padding: city 7 is "sp7", which dotNumber reads back as 7.
    return "sp" + std::to_string(k);
}

std::string labelName(int k)
{
    return "lp" + std::to_string(k);
}

// The first two characters are not checked, so "lp17" also gives 17. The result can be as high as
// 99, which is why spMouseUp tests it against cityCount.
int dotNumber(std::string_view name)
{
    // The size test comes first because substr throws when the start lies beyond the end of the
    // name.
    const std::string_view digits = name.size() > 2 ? name.substr(2, 2) : std::string_view{};
    if (digits.empty())
        return 0;
    int n = 0;
    for (const char c : digits) {
        // One character that is no digit rejects the whole name: "sp5x" gives 0, not 5.
        if (c < '0' || c > '9')
            return 0;
        // For "17", n goes from 0 to 1, then to 1 * 10 + 7 = 17.
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace ormali
