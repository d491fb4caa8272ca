// Ormali: start-up. The main window first, then the About window (hidden), then the event
// loop, which ends when the main window is closed.
#include "appearance.h"
#include "tform1.h"
#include "tform2.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ormali::prepareApplication();

    TForm1 form1;
    TForm2 form2;
    // Closing the main window ends the program even while the About window is shown.
    form2.setAttribute(Qt::WA_QuitOnClose, false);
    form1.setAboutWindow(&form2);

    form1.show();
    return app.exec();
}
