/*
 * Gives a dot's colour its letter, from the enum or from a painted fill, and builds a whole-board
 * string by asking for each city in turn, so that city k stands at index k - 1.
 */
#include "boardcode.h"

#include "catalogue.h"

namespace ormali::testing {

char colourLetter(Colour colour)
{
    switch (colour) {
    case Colour::Blue:
        return 'b';
    case Colour::Lime:
        return 'g';
    case Colour::Red:
        return 'r';
    }
    return '?';
}

char colourLetter(const QColor &fill)
{
    for (Colour colour : {Colour::Blue, Colour::Lime, Colour::Red}) {
        if (fill == QColor::fromRgb(QRgb(colour)))
            return colourLetter(colour);
    }
    return '?';
}

QString perCity(const std::function<char(int)> &letterOf)
{
    QString s;
    s.reserve(cityCount);
    for (int k = 1; k <= cityCount; ++k)
        s += QLatin1Char(letterOf(k));
    return s;
}

} // namespace ormali::testing
