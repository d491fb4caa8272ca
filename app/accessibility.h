// What a screen reader is told of the main window's own controls (controls.h), in French as
// the window's texts are. Qt describes the buttons and the context menu itself.
//  - A label is static text named by its text; a hidden label has no name and no text, so
//    that a screen reader finds in it no more than the eye does. The site address is a link
//    whose "press" opens the site as a click does (TForm1::Label4Click).
//  - A city's dot is a graphic named by its colour ("point bleu", "point vert", "point rouge"),
//    and by its city's name only while that city's name label shows: before the first game,
//    and after an error or a reveal; never while the city may still be asked. A dot has no
//    action: answering stays the mouse's, through the window's own rules.
//  - The map, the legend's circles and the logo are graphics named by the layout's table; the
//    logo is a button whose "press" shows the About window as a click does
//    (TForm1::LogoClick).
//
// Changes are announced through QAccessible::updateAccessibility: a label's new text
// (TextUpdated and NameChanged, so that "Où est Lyon ?" is said when the question changes), a
// label shown or hidden (Qt's ObjectShow or ObjectHide, then NameChanged), a dot's new name, a
// dot enabled or disabled (Qt's StateChanged). They are made only while a screen reader listens
// (QAccessible::isActive()): without one, updateAccessibility still makes the control's
// interface and hands the event to the platform, and a restart would pay for some 160 of them. Qt
// makes a control's interface the first time anything asks for it and keeps it as long as the
// control lives.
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

// Whether announcements are made: while a screen reader listens, and always after
// announceWithoutScreenReader(true), for tests, which hear them offscreen, where no screen
// reader ever listens.
bool announcing();
void announceWithoutScreenReader(bool always);

// Tells a screen reader that the control's name changed.
void announceName(QWidget *control);

// Tells a screen reader that a label's text changed from before to after, while it shows; a
// hidden label's text is told when it shows (TextLabel::setVisible).
void announceText(QWidget *label, const QString &before, const QString &after);

} // namespace ormali::accessibility
