/*
 * Holds the table of the window's fixed controls and turns the stacking table of layout.h into a
 * flat list from the bottom up. The rows are found by name, through one lookup that stops the
 * program on an unknown name. TForm1 walks the flat list to create its widgets in that order, and
 * later asks for single rows by name when it sorts its buttons by tab position. The list points
 * into the table instead of copying rows, so both rely on the table staying in place.
 */
#include "layout.h"

#include "colours.h"
#include "handoffs.h"
#include "qtext.h"

#include <QtGlobal>

#include <algorithm>

namespace ormali::layout {

using namespace ormali::colours;
using namespace Qt::StringLiterals;

// The order of the rows matters, because a run in the stacking table takes in whatever lies
// between its first and last names. A row added between "question" and "Label3" joins that run;
// one added after "Button1" belongs to no run, so TForm1 would not create it. The names matter
// too: TForm1 finds its buttons, "Logo" and "Label4" by them.
const std::vector<FixedControl> &fixedControls()
{
    // Built once, at the first call, and constant from then on: references and pointers to its
    // rows stay good while the program runs. The initializers of a row must keep the order in
    // which FixedControl declares its fields.
    static const std::vector<FixedControl> rows{
        {.name = u"Europe"_s,
         .kind = Kind::Picture,
         .geometry = {0, -1, 778, 564},
         .picture = u":/assets/map.png"_s,
         .picture2x = u":/assets/map@2x.png"_s,
         .accessibleName = u"Carte de France"_s},
        {.name = u"question"_s,
         .kind = Kind::Label,
         .geometry = {4, 342, 0, 0},
         .text = u"Europe"_s,
         .textSize = TextSize::Large,
         .bold = true,
         .colour = blue,
         .visible = false},
        {.name = u"messageerreur"_s,
         .kind = Kind::Label,
         .geometry = {4, 514, 0, 0},
         .text = u"Nombre d'erreurs : "_s,
         .bold = true,
         .colour = red,
         .visible = false},
        {.name = u"Nbrerreur"_s,
         .kind = Kind::Label,
         .geometry = {113, 514, 0, 0},
         .text = u"0"_s,
         .bold = true,
         .colour = red,
         .visible = false},
        {.name = u"Logo"_s,
         .kind = Kind::Picture,
         .geometry = {6, 423, 32, 32},
         .picture = u":/assets/logo.png"_s,
         .hand = true,
         .accessibleName = u"Logo d'Ormali"_s,
         .accessibleDescription = u"Affiche la fenêtre « À propos d'Ormali »"_s},
        // The window-text colour on yellow.
        {.name = u"pays_a_voir"_s,
         .kind = Kind::Label,
         .geometry = {505, 41, 0, 0},
         .bold = true,
         .background = yellow,
         .visible = false},
        {.name = u"Shape1"_s,
         .kind = Kind::Circle,
         .geometry = {219, 543, 9, 17},
         .colour = blue,
         .hand = true,
         .accessibleName = u"point bleu : ville à trouver"_s},
        {.name = u"Label1"_s,
         .kind = Kind::Label,
         .geometry = {0, 543, 0, 0},
         .text = u" Pour répondre, cliquer sur les points "_s,
         .bold = true,
         .colour = navy,
         .visible = false},
        {.name = u"Shape2"_s,
         .kind = Kind::Circle,
         .geometry = {233, 543, 9, 17},
         .colour = yellow,
         .hand = true,
         // The yellow box at the top right names the city asked.
         .accessibleName = u"point jaune : ville demandée"_s},
        {.name = u"Label2"_s,
         .kind = Kind::Label,
         .geometry = {22, 79, 0, 0},
         .text = u" bonne réponse "_s,
         .bold = true,
         .colour = navy},
        {.name = u"Shape3"_s,
         .kind = Kind::Circle,
         .geometry = {10, 77, 9, 17},
         .colour = lime,
         .hand = true,
         // Its label beside says what it stands for.
         .accessibleName = u"point vert"_s},
        {.name = u"Shape4"_s,
         .kind = Kind::Circle,
         .geometry = {11, 63, 9, 17},
         .colour = red,
         .hand = true,
         .accessibleName = u"point rouge"_s},
        {.name = u"Label3"_s,
         .kind = Kind::Label,
         .geometry = {23, 64, 0, 0},
         .text = u" réponse donnée par l'ordinateur "_s,
         .bold = true,
         .colour = navy},
        {.name = u"essai"_s,
         .kind = Kind::Label,
         .geometry = {5, 496, 0, 0},
         .text = u"essai n°"_s,
         .textSize = TextSize::Medium,
         .bold = true,
         .colour = red},
        {.name = u"messagereussi"_s,
         .kind = Kind::Label,
         .geometry = {4, 530, 0, 0},
         .text = u"Nombre de bonnes réponses : "_s,
         .bold = true,
         .colour = red,
         .visible = false},
        {.name = u"nbrreussi"_s,
         .kind = Kind::Label,
         .geometry = {177, 530, 0, 0},
         .text = u"0"_s,
         .bold = true,
         .colour = red,
         .visible = false},
        // The site's address in the window-text colour.
        {.name = u"Label4"_s,
         .kind = Kind::Label,
         .geometry = {6, 407, 0, 0},
         .text = desktop::siteAddress(),
         .bold = true,
         .hand = true,
         .accessibleDescription = u"Ouvre le site d'Ormali dans le navigateur"_s},
        // The buttons' text is in the default font; only two have a colour of their own.
        {.name = u"re_commencer"_s,
         .kind = Kind::Button,
         .geometry = {1, 4, 88, 25},
         .text = u"&Commencer"_s,
         .hand = true,
         .tabPosition = 0},
        {.name = u"boutonPasse"_s,
         .kind = Kind::Button,
         .geometry = {1, 34, 88, 25},
         .text = u"Je &passe"_s,
         .colour = yellow,
         .enabled = false,
         .hand = true,
         .tabPosition = 1},
        {.name = u"boutonVoir"_s,
         .kind = Kind::Button,
         .geometry = {491, 7, 107, 25},
         .text = u"&Voir"_s,
         .enabled = false,
         .hand = true,
         .tabPosition = 2},
        {.name = u"BitBtn1"_s,
         .kind = Kind::Button,
         .geometry = {7, 279, 75, 25},
         .text = u"&Fermer"_s,
         .hand = true,
         .tabPosition = 3,
         .closeGlyph = true},
        {.name = u"Button1"_s,
         .kind = Kind::Button,
         .geometry = {7, 309, 75, 25},
         .text = u"à propos..."_s,
         .colour = blue,
         .hand = true,
         .tabPosition = 4},
    };
    return rows;
}

namespace {

// A linear search from the top, so of two rows with the same name only the first would ever be
// found.
std::size_t rowIndex(QStringView name)
{
    const auto &rows = fixedControls();
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [name](const auto &row) { return row.name == name; });
    // qFatal does not return, so the subtraction below never sees the end iterator and the result
    // is a valid index.
    if (it == rows.end())
        qFatal("Ormali: the layout has no control named %s", qPrintable(name.toString()));
    return std::size_t(it - rows.begin());
}

} // namespace

const FixedControl &fixedControl(QStringView name)
{
    return fixedControls()[rowIndex(name)];
}

// With the present table this gives 128 slots: 22 fixed controls, 53 dots and 53 name labels.
// Controls hidden at start have their slot as well.
std::vector<Slot> stackingOrder()
{
    // Must be a reference: the slots keep the addresses of these rows, and a local copy would
    // leave them dangling on return.
    const auto &rows = fixedControls();
    std::vector<Slot> order;
    for (const Layer &layer : stacking) {
        if (layer.kind == Layer::Fixed) {
            const std::size_t last = rowIndex(toQString(layer.last));
            // The last row is included. fixed("question", "Label3") gives rows 1 to 12, twelve
            // slots; fixed("Europe") has the same name at both ends and gives row 0 alone. A run
            // whose last name stood above its first in the table would add nothing, without any
            // message.
            for (std::size_t i = rowIndex(toQString(layer.first)); i <= last; ++i)
                order.push_back({Layer::Fixed, &rows[i]});
            continue;
        }
        // Equal ends count as upwards, which gives a single city: dots(22) starts at 22 and stops
        // at 23.
        const int step = layer.from <= layer.to ? 1 : -1;
        // The end is one step past the last city, in the direction of travel, so the test for
        // inequality serves both ways. dots(53, 52) has step -1 and stops at 51: it adds 53, then
        // 52, which leaves the dot of 52 above that of 53.
        for (int k = layer.from; k != layer.to + step; k += step)
            order.push_back({layer.kind, nullptr, k});
    }
    return order;
}

} // namespace ormali::layout
