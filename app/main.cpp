// Ormali: start-up. The window system first (startup.h), drawn smaller where the screen is
// smaller than the window (fittoscreen.h), the desktop's opener for the help and the links
// (handoffs.h), then the main window, the About window (hidden) and the event loop, which ends
// when the main window is closed.
#include "appearance.h"
#include "config.h"
#include "handoffs.h"
#include "layout.h"
#include "startup.h"
#include "tform1.h"
#include "tform2.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    ormali::startup::Startup startup(argc, argv);
    QApplication app(startup.argc(), startup.argv());
    startup.fitToScreen(ormali::layout::windowSize, ormali::layout::windowPos);
    startup.displayOpened();
    ormali::prepareApplication();
    ormali::desktop::launchThroughXdgOpen(); // what the windows hand to the desktop
    // Lets a Wayland desktop match the window to its desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(ORMALI_APP_ID));

    TForm1 form1;
    TForm2 form2; // does not keep the program running once the main window is closed
    form1.setAboutWindow(&form2);

    form1.show();
    return app.exec();
}
