// Whether a screen reader listens, and the two AT-SPI events that Qt 6.4 does not send itself.
//
// Qt's bridge to the accessibility bus is active as soon as it is connected to that bus, which
// the program asks for from its start (desktop/startup.h), so that a screen reader
// started later finds it: Qt then tells its activation observers that it is active, on every
// desktop that runs the bus, with or without a screen reader. Whether one listens is told by
// the bus itself, in the properties IsEnabled and ScreenReaderEnabled of org.a11y.Status on the
// session bus, which a screen reader sets when it starts (Orca sets IsEnabled). They are read
// without waiting once the bridge is active, and followed as they change.
//
// The events go out on the bridge's own connection to the accessibility bus, which Qt names
// "a11y", with the object paths Qt gives its interfaces, as Qt's own events do; only while a
// screen reader listens.
#pragma once

class QWidget;

namespace ormali::accessibility {

// Starts following the bus's properties once Qt's bridge becomes active; call after the
// application object is made. Later calls do nothing.
void watchScreenReaders();

// Whether a screen reader listens: Qt's bridge is active and the bus's properties say that a
// screen reader or another assistive technology is on. Where the bus has no such properties
// (no bus launcher: the bus's address came from the environment), whether Qt's bridge is
// active. Until the properties have been read once, whether Qt's bridge is active too.
bool screenReaderListens();

// Tells a screen reader that the control was shown or hidden: the "visible" state, which Qt
// 6.4 never sends. Qt sends only "showing", and a screen reader that read the control while it
// was hidden keeps it "not visible", and leaves it out of a review of the screen, for good.
void sendVisibleChanged(QWidget *control);

// Tells a screen reader the control's new name, with the name itself. Qt 6.4 sends with a
// change of name a reference to the object, which Orca takes for the text to speak and drops:
// a focused button renamed would be silent.
void sendNameChanged(QWidget *control);

} // namespace ormali::accessibility
