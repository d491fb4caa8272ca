// Telling a screen reader what changed on the main window, in two ways.
//
// What each control says of itself is kept current with Qt's accessibility events: a label's new
// text (TextUpdated and NameChanged), a label shown or hidden (Qt's ObjectShow or ObjectHide,
// NameChanged, and the "visible" state that Qt does not send, look/screenreader.h), a dot's new
// colour (NameChanged), a button's new caption (Qt's NameChanged and the name itself,
// look/screenreader.h: Orca says a focused button's new name). A screen reader reviewing the
// window reads them; Orca speaks none of a label's changes by itself.
//
// What the player hears of the game is the Announcer's (announcer.h).
//
// Both are made only while a screen reader listens (announcing()): without one,
// updateAccessibility would still make the control's interface and hand the event to the
// platform, and a restart would pay for some 160 of them. Qt makes a control's interface the
// first time anything asks for it and keeps it as long as the control lives.
#pragma once

#include <QString>

class QWidget;

namespace ormali::accessibility {

// Whether announcements are made: while a screen reader listens (look/screenreader.h), and
// always after announceWithoutScreenReader(true), for tests, which hear them offscreen, where no
// screen reader ever listens.
bool announcing();
void announceWithoutScreenReader(bool always);

// Tells a screen reader that the control's name changed.
void announceName(QWidget *control);

// Tells a screen reader that a label's text changed from before to after, while it shows; a
// hidden label's text is told when it shows (TextLabel::setVisible).
void announceText(QWidget *label, const QString &before, const QString &after);

} // namespace ormali::accessibility
