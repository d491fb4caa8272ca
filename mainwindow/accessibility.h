// What a screen reader is told of the main window's own controls (controls.h), in French as
// the window's texts are. Qt describes the buttons and the context menu itself.
//  - The window is named by its title; its children run from the top of the stack down, so
//    that what lies under a point is the topmost control there that shows, as the eye sees the
//    stack.
//  - A label is static text named by its text; a hidden label has no name and no text, so
//    that a screen reader finds in it no more than the eye does. The site address is a link
//    whose "press" opens the site as a click does (TForm1::Label4Click).
//  - A city's dot is a graphic named by its colour alone ("point bleu", "point vert", "point
//    rouge"): its city is said by its name label, which a review of the screen reads beside it
//    while it shows, and never while the city may still be asked. A dot has no action:
//    answering stays the mouse's, through the window's own rules; and no disabled state, since
//    a dot that ignores the mouse looks as one that answers (CircleShape::setActive).
//  - The map, the legend's circles and the logo are graphics named by the layout's table; the
//    logo is a button whose "press" shows the About window as a click does
//    (TForm1::LogoClick).
// What the rules change is told to a screen reader by the controls themselves (controls.h) and
// by the Announcer (announcer.h).
#pragma once

#include <QString>

class QWidget;

namespace ormali::accessibility {

// Installs the interfaces of the main window's controls; once is enough, later calls do
// nothing. Call before the first control is made: Qt keeps the first interface it makes.
void install();

// The text a screen reader says for a control's text: the accelerator's "&" removed ("&&"
// stays as one "&"), the blanks around the text dropped.
QString spoken(const QString &text);

} // namespace ormali::accessibility
