#include "fittoscreen.h"

#include "placement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

namespace ormali::startup {

namespace {

constexpr char userFactorKept[] = "ORMALI_USER_SCALE_FACTOR";
constexpr char unset[] = "-";

// The largest factor, at most 1, by which a window of size `window` is to be drawn smaller to
// lie entirely in an area of size `available` (both in logical pixels); 1 where it fits as it
// is. Qt rounds the area's logical size and the window's place to whole pixels, which may cost
// up to a pixel and a half: the factor is taken for an area that much smaller on each axis.
double fittingFactor(QSize available, QSize window)
{
    if (available.isEmpty() || window.isEmpty())
        return 1.0;
    const double across = (available.width() - 1.5) / window.width();
    const double down = (available.height() - 1.5) / window.height();
    return std::clamp(std::min(across, down), 0.01, 1.0);
}

// On Wayland, Qt lays the window out in the compositor's pixels, `qtFactor` of them a pixel, each
// of them `platformRatio` device pixels; it rounds the window's size in those pixels to whole ones
// and takes the window's size back from them. At 0.959893 (1.92 device pixels a pixel, a 1920 x
// 1080 screen at 200 %) the window came back a row short, and the last row of device pixels was
// never painted: the compositor showed what lay behind it. The factor is lowered to the largest at
// which the window's height is a whole number of the compositor's pixels and its width comes back
// whole, with every device pixel of its last column painted: 0.953654 there.
double wholeOnWayland(double qtFactor, double platformRatio, QSize window)
{
    for (int rows = int(window.height() * qtFactor); rows > 0; --rows) {
        const double factor = double(rows) / window.height();
        const int columns = qRound(window.width() * factor);
        if (qRound(columns / factor) == window.width() &&
            qRound(columns * platformRatio) <= qRound(window.width() * factor * platformRatio))
            return factor;
    }
    return qtFactor;
}

// The environment of a program started again, drawn smaller: QT_SCALE_FACTOR for Qt, and the
// user's own (ORMALI_USER_SCALE_FACTOR, "-" where it was unset) for the programs Ormali starts.
struct ScaledEnvironment
{
    QByteArray scaleFactor;
    QByteArray kept;
};

// The user's own QT_SCALE_FACTOR as Qt takes it: 1 where it is unset or no positive number.
double userScale(const char *userFactor)
{
    bool ok = false;
    const double user = userFactor ? QByteArray(userFactor).toDouble(&ok) : 1.0;
    return ok && user > 0 ? user : 1.0;
}

ScaledEnvironment scaledEnvironment(const char *userFactor, double factor)
{
    const double user = userScale(userFactor);
    return {QByteArray::number(user * factor, 'g', 6),
            userFactor ? QByteArray(userFactor) : QByteArray(unset)};
}

} // namespace

void fitToScreen(char **argv, QSize window, QPoint wanted,
                 const std::function<void()> &beforeStartingAgain)
{
    if (const char *kept = std::getenv(userFactorKept)) {
        // Started again, drawn smaller: Qt has read its factor; what Ormali starts gets the
        // user's own back.
        if (std::string_view(kept) == unset)
            unsetenv("QT_SCALE_FACTOR");
        else
            setenv("QT_SCALE_FACTOR", kept, 1);
        unsetenv(userFactorKept);
        return;
    }
    const QScreen *screen = screenFor(wanted);
    if (!screen)
        return;
    // Never below one device pixel per pixel, which Qt cannot draw: a factor of the user's
    // that asks for less is raised, and the user told so.
    const double ratio = screen->devicePixelRatio();
    double factor =
        std::max(fittingFactor(screen->availableGeometry().size(), window), 1.0 / ratio);
    if (factor < 1.0 && QGuiApplication::platformName() == QLatin1String("wayland")) {
        // Qt's own factor there is the user's; the output's scale makes the rest of the ratio.
        const double user = userScale(std::getenv("QT_SCALE_FACTOR"));
        factor = wholeOnWayland(user * factor, ratio / user, window) / user;
    }
    if (qFuzzyCompare(factor, 1.0))
        return;
    if (factor > 1.0) {
        const QByteArray asked = QByteArray::number(ratio, 'g', 3);
        std::fprintf(stderr,
                     "Ormali : l'échelle demandée (%s pixel de l'écran par pixel) est plus "
                     "petite que ce que Qt sait dessiner ; Ormali est dessiné à 1. Ormali: the "
                     "scale asked for (%s screen pixels per pixel) is smaller than Qt can "
                     "draw; Ormali is drawn at 1.\n",
                     QByteArray(asked).replace('.', ',').constData(), asked.constData());
    }
    const ScaledEnvironment scaled = scaledEnvironment(std::getenv("QT_SCALE_FACTOR"), factor);
    const QByteArray before = qgetenv("QT_SCALE_FACTOR");
    const bool wasSet = qEnvironmentVariableIsSet("QT_SCALE_FACTOR");
    setenv("QT_SCALE_FACTOR", scaled.scaleFactor.constData(), 1);
    setenv(userFactorKept, scaled.kept.constData(), 1);
    if (beforeStartingAgain)
        beforeStartingAgain();
    execv("/proc/self/exe", argv);
    // Not started again: the program goes on at the desktop's scale.
    if (wasSet)
        setenv("QT_SCALE_FACTOR", before.constData(), 1);
    else
        unsetenv("QT_SCALE_FACTOR");
    unsetenv(userFactorKept);
}

} // namespace ormali::startup
