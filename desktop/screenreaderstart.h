// A screen reader started after Ormali.
//
// Qt 6.4 asks the session bus once, when its accessibility bridge is made, whether a screen
// reader is on (org.a11y.Status), and joins the accessibility bus only then: it never follows
// the properties a screen reader sets when it starts later, and the program would stay out of
// that screen reader's reach until it is started again. Qt's variable
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON makes the bridge join the bus whether or not a screen reader
// is on; it is set for the program's own start only and taken out of the environment again once
// the bridge has read it, so that the programs Ormali starts (the help, the links) do not
// inherit it. Whether a screen reader listens is then followed by the program itself
// (screenreader/screenreader.h). A variable the user set is left as it is.
//
// Where the bus launcher itself starts after the program, Qt reads the properties again when it
// comes, without the variable: a screen reader that runs by then is found, one started later
// still is not.
#pragma once

namespace ormali::startup {

// Before the application object is made.
void joinAccessibilityBusAlways();

// Right after the application object is made: makes Qt's bridge, which reads the variable,
// then takes the variable out of the environment again.
void accessibilityBridgeMade();

// Takes the variable out of the environment again, where joinAccessibilityBusAlways() put it
// there: for a program started again before its bridge is made (fittoscreen.h).
void accessibilityVariableTaken();

} // namespace ormali::startup
