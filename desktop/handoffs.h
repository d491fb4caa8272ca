// Hand-offs to the desktop: the help file and the web and mail addresses are opened by the
// desktop's default application, without waiting and without reporting whether it worked. The
// windows hand them to QDesktopServices::openUrl(), which passes them on to the program's
// launcher: the desktop's opener, xdg-open, which gets none of the program's standard streams.
#pragma once

#include <QString>
#include <QUrl>

namespace ormali::desktop {

// Makes the program's launcher the one QDesktopServices::openUrl() hands the program's targets
// to ("file", "http", "https" and "mailto" URLs), in place of Qt's own call of xdg-open, which
// would give it the program's standard streams. Done once at start, after the application
// object; doing it again changes nothing. An empty URL reaches no launcher.
void launchThroughXdgOpen();

// "Ormali.txt" in the current directory of the process, as it is when this is called: a file
// URL built from the directory's bytes, whatever their encoding. Empty where the current
// directory cannot be known (deleted, or a path longer than PATH_MAX).
QUrl helpFile();

// The addresses are fixed when Ormali is built (CMake cache variables).
QString siteAddress();    // the program's web site; also the text of the main window's link
QString authorMail();     // the author's mail address, without "mailto:"
QString mapHomeAddress(); // home page of the map's data

} // namespace ormali::desktop
