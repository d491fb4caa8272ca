// OrmaliStyle: the program's widget style, Fusion with two changes to the push buttons.
//
//  - A button's own text colour (yellow on "Je &passe", blue on "à propos...") is drawn only
//    where it reads on the button's face, at a contrast of 4.5 or more (WCAG's level for normal
//    text); where it would not, the button is drawn in the standard button text colour, as a
//    platform that cannot draw the colour draws it.
//  - The button that has the keyboard focus shows it by a black frame, two pixels wide, inside
//    its outline and one pixel off it; Fusion's own focus outline and the tinted face of an
//    automatic default button are left out, so that the frame is the only difference.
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
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};
