#include "screenreaderstart.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QtGlobal>

namespace ormali::startup {

namespace {

const char *const alwaysOn = "QT_LINUX_ACCESSIBILITY_ALWAYS_ON";
bool setHere = false;

} // namespace

void joinAccessibilityBusAlways()
{
    if (qEnvironmentVariableIsSet(alwaysOn))
        return;
    qputenv(alwaysOn, "1");
    setHere = true;
}

void accessibilityVariableTaken()
{
    if (setHere)
        qunsetenv(alwaysOn);
    setHere = false;
}

void accessibilityBridgeMade()
{
    // Qt makes its bridge at the first question about accessibility, and reads the variable
    // there when the bus launcher runs.
    if (QCoreApplication::instance())
        QAccessible::isActive();
    accessibilityVariableTaken();
}

} // namespace ormali::startup
