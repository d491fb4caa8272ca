// Hand-offs to the desktop: the help file and the web and mail addresses are opened by the
// desktop's default application, without waiting and without reporting whether it worked: they
// go to the desktop's opener, xdg-open, which gets none of the program's standard streams.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace ormali::desktop {

// Opens target with the desktop's default application, or hands it to the opener a test has
// set. An empty target is handed to nobody. Never waits and never reports a failure.
void open(const QUrl &target);

// Replaces what open() does, for tests; an empty function gives the desktop back.
using Opener = std::function<void(const QUrl &)>;
void setOpener(Opener opener);

// "Ormali.txt" in the current directory of the process, as it is when this is called: a file
// URL built from the directory's bytes, whatever their encoding. Empty where the current
// directory cannot be known (deleted, or a path longer than PATH_MAX).
QUrl helpFile();

// The addresses are fixed when Ormali is built (CMake cache variables).
QString siteAddress();    // the program's web site; also the text of the main window's link
QString authorMail();     // the author's mail address, without "mailto:"
QString mapHomeAddress(); // home page of the map's data

} // namespace ormali::desktop
