#include "ormalistyle.h"

#include "appearance.h"

#include <QStyleFactory>

OrmaliStyle::OrmaliStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QPalette OrmaliStyle::standardPalette() const
{
    return ormali::fixedPalette();
}
