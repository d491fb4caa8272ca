// The board written as a string, one character a city in number order, so that a whole-board
// fact reads as one line: for the dots 'b' blue, 'g' lime, 'r' red, and '?' for a fill the
// rules never give. The fake board of the rules' tests, the window's tests and the monkey all
// write boards this way.
#pragma once

#include "board.h"

#include <QColor>
#include <QString>

#include <functional>

namespace ormali::testing {

char colourLetter(Colour colour);
char colourLetter(const QColor &fill);

// cityCount characters: letterOf(k) for k from 1 to cityCount.
QString perCity(const std::function<char(int)> &letterOf);

} // namespace ormali::testing
