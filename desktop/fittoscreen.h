// The whole program drawn smaller where the screen is smaller than the main window.
//
// Qt draws the program at the scale the desktop asks for: the X server's Xft.dpi, a Wayland
// output's scale, the user's own QT_SCALE_FACTOR. Where the usable area of the screen that is to
// hold the main window (without its panels and docks, in Qt's logical pixels) is then lower or
// narrower than the window, part of the window would lie off the screen, with no title bar to
// drag it back. There the program is drawn smaller, by the largest factor that makes the window
// fit, never larger than the desktop asks: every rule keeps its logical coordinates (hit-testing,
// stacking, the About window's place), only the drawing is smaller.
//
// Qt fixes its scale factor when it makes the application object, from QT_SCALE_FACTOR, and
// knows the screens only from then on: the program then starts again, once, with QT_SCALE_FACTOR
// multiplied by the factor. Where the window fits, this costs one look at the screen's size.
//
// Qt draws widgets with one device pixel per logical pixel at the least (QPainter takes a
// smaller ratio for 1, and the window comes out cut off, without its dots): the factor never
// takes the program below that, and a QT_SCALE_FACTOR of the user's that would is raised the
// same way, with a line that says so. A screen that already
// shows the program at one device pixel per pixel and is smaller than the window (640 x 480)
// cannot be helped; the window then shows from the top of the usable area (placement.h).
#pragma once

#include <QPoint>
#include <QSize>

#include <functional>

namespace ormali::startup {

// Call right after the application object is made, before any window. In a program started
// again, drawn smaller, gives the environment the user's QT_SCALE_FACTOR back and returns.
// Otherwise, where a window of size `window` asking for `wanted` does not fit the usable area of
// the screen at `wanted` (or the primary one) and the screen draws the program at more than one
// device pixel per pixel, starts the program again drawn smaller, down to one device pixel per
// pixel at the least; where the program is drawn at less than one device pixel per pixel (the
// user's own factor), starts it again at one: `argv` as main() received it. The program started
// again gets QT_SCALE_FACTOR multiplied by the factor (a value of the user's that is no positive
// number counts as 1, as for Qt), and the user's own kept aside for what it starts. Returns where
// the window fits, and where the program could not be started again (it then shows at the desktop's
// scale).
// `beforeStartingAgain` puts back what the program changed in its environment.
void fitToScreen(char **argv, QSize window, QPoint wanted,
                 const std::function<void()> &beforeStartingAgain = {});

} // namespace ormali::startup
