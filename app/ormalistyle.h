// OrmaliStyle: the program's widget style, Fusion with a palette of the program's own.
//
// prepareApplication() makes it the application's style; its standard palette is
// fixedPalette(), never the desktop's.
#pragma once

#include <QProxyStyle>

class OrmaliStyle : public QProxyStyle
{
    Q_OBJECT

public:
    OrmaliStyle();

    QPalette standardPalette() const override;
};
