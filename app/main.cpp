// Ormali: start-up. The main window first, then the About window (hidden), then the event
// loop, which ends when the main window is closed.
#include "appearance.h"
#include "config.h"
#include "tform1.h"
#include "tform2.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ormali::prepareApplication();
    // Lets a Wayland desktop match the window to its desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(ORMALI_APP_ID));

    TForm1 form1;
    TForm2 form2; // does not keep the program running once the main window is closed
    form1.setAboutWindow(&form2);

    form1.show();
    return app.exec();
}
