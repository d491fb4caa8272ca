// Telling a screen reader what changed on the main window.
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
