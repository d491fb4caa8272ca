// The main window's layout as data, in two tables:
//  - fixedControls(): every control that is not a city's (the map, the legend, the counters,
//    the buttons...), with its place, look and state at start;
//  - stacking: the order of all controls from the bottom up, the cities' dots and name labels
//    among the fixed ones.
// TForm1 builds itself from them, and the monkey reads them for where to click; the window's
// tests hold the layout against a table of their own. The cities' own places are the
// catalogue's (catalogue.h).
#pragma once

#include "appearance.h"

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

namespace ormali::layout {

// The client area, and where it stands on the screen.
inline constexpr QSize windowSize{616, 561};
inline constexpr QPoint windowPos{100, 5};
// Where the About window stands while the main window stands at windowPos: over its middle. It
// keeps that place relative to the main window wherever the main window goes.
inline constexpr QPoint aboutPos{245, 146};

enum class Kind : std::uint8_t {
    Picture, // drawn unscaled from its top-left corner
    Circle,  // a circle in a 9 x 17 box, drawn like the city dots
    Label,   // one line of text, as wide as its text
    Button,  // a push button
};

// One fixed control. Rows are written with designated initializers; what a row leaves out keeps
// the value given here.
struct FixedControl
{
    QString name;
    Kind kind;
    // A label's rectangle has its top-left corner only: its width follows its text and its
    // height is the line height of its text size.
    QRect geometry;
    QString text = {}; // labels and buttons; in a button's, "&" marks its accelerator
    TextSize textSize = TextSize::Small;
    bool bold = false;
    QColor colour = {};      // of the text, or a circle's fill; invalid: the palette's own
    QColor background = {};  // a label's opaque background; invalid: transparent
    QString picture = {};    // pictures: the resource drawn,
    QString picture2x = {};  // and the one for screens of twice the density, if any
    bool visible = true;     // when the window opens
    bool enabled = true;     // when the window opens
    bool hand = false;       // the hand pointer over it
    int tabPosition = -1;    // buttons: their place in the tab order, from 0
    bool closeGlyph = false; // the open-door glyph beside the text ("&Fermer")
    // What a screen reader says of a control that has no text of its own to say (the map, the
    // logo, the legend's circles: only what the label beside does not say already, since a
    // review of the screen reads both on one line), and what a control does when that is not
    // plain from its name. Labels and buttons are named by their text.
    QString accessibleName = {};
    QString accessibleDescription = {};
};

// The fixed controls, in stacking order (bottom first).
const std::vector<FixedControl> &fixedControls();

// The row of that name; a name of no row is a fault of the program, which then stops.
const FixedControl &fixedControl(QStringView name);

// A step of the stacking order: one fixed control or a run of consecutive rows of
// fixedControls(), first to last; or the dots or the name labels of cities from to to, counting
// down when from > to.
struct Layer
{
    enum Kind : std::uint8_t { Fixed, Dots, Names };
    Kind kind;
    std::string_view first = {}; // Fixed: the names of the run's first and last rows
    std::string_view last = {};
    int from = 0; // Dots and Names: the cities
    int to = 0;
};

constexpr Layer fixed(std::string_view first, std::string_view last = {})
{
    return {Layer::Fixed, first, last.empty() ? first : last};
}
constexpr Layer dots(int from, int to)
{
    return {Layer::Dots, {}, {}, from, to};
}
constexpr Layer dots(int k)
{
    return dots(k, k);
}
constexpr Layer names(int from, int to)
{
    return {Layer::Names, {}, {}, from, to};
}

// All controls from the bottom up. A later control lies above an earlier one: a click on a
// place that two controls cover reaches the later one.
inline constexpr Layer stacking[] = {
    fixed("Europe"),
    // The dots of cities 1 to 39 in number order, except where boxes overlap: 21 lies above 22,
    // 3 above 21, and 28 above 33.
    dots(1, 2),
    dots(4, 20),
    dots(22),
    dots(21),
    dots(3),
    dots(23, 27),
    dots(29, 33),
    dots(28),
    dots(34, 39),
    fixed("question", "Label3"),
    // So a shown name label of cities 1 to 39 covers any dot box beneath it; the dots of 40 to
    // 51 lie above the name labels of 1 to 51 but below those of 52 and 53; the dots of 52 and
    // 53 lie above every name label.
    names(1, 39),
    fixed("essai"),
    names(40, 51),
    dots(40, 51),
    names(52, 53),
    dots(53, 52),
    fixed("messagereussi", "Label4"),
    // The buttons above everything.
    fixed("re_commencer", "Button1"),
};

// One control of the stacking order: a fixed control, or the dot or name label of a city.
struct Slot
{
    Layer::Kind kind;
    const FixedControl *control = nullptr; // Fixed
    int city = 0;                          // Dots and Names
};

// The stacking table spelt out, bottom first: every control of the window once.
std::vector<Slot> stackingOrder();

} // namespace ormali::layout
