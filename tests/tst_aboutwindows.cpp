// The main window and the About window together: the help key and menu, the two ways to the
// About window and back, what coming back does to the game, and the end of the program. It
// runs on its own X server, since the focus moves between two real windows.
#include "displaymain.h"
#include "guards.h"
#include "windowfixture.h"

#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The centre of a control of the About window, in its own coordinates.
QPoint aboutPlace(TForm2 *about, const char *name)
{
    return about->findChild<QWidget *>(QLatin1String(name))->geometry().center();
}

bool waitForActive(QWidget *w)
{
    return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; });
}

} // namespace

class TestAboutWindows : public QObject
{
    Q_OBJECT

private slots:
    void helpOpensFromTheCurrentDirectory_data();
    void helpOpensFromTheCurrentDirectory();
    void f1InTheAboutWindowOpensNothing();
    void aboutButtonAndLogoShowTheOneAboutWindow();
    void retourResetsTheAttemptCountOnly_data();
    void retourResetsTheAttemptCountOnly();
    void closingTheMainWindowEndsTheProgramWhileAboutIsShown();
    void noOpenerChangesNothingInTheGame();
    void firstShowingActivatesWithoutTheFocus();
};

void TestAboutWindows::helpOpensFromTheCurrentDirectory_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("F1") << false;
    QTest::newRow("menu item Aide") << true;
}

void TestAboutWindows::helpOpensFromTheCurrentDirectory()
{
    // Catches a help file looked for beside the program or in the directory of start-up
    // instead of the current directory of the moment, or a help opened twice.
    QFETCH(bool, byMenu);
    WindowFixture f;
    QVERIFY(f.ready());
    QTemporaryDir first, second;
    QVERIFY(first.isValid() && second.isValid());
    CurrentFolderGuard folder;
    auto askForHelp = [&] {
        if (byMenu) {
            QMenu *menu = f.form->popupMenu();
            f.click({200, 300}, Qt::RightButton);
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            QTest::mouseClick(menu, Qt::LeftButton, {},
                              menu->actionGeometry(menu->actions().constFirst()).center());
            QTRY_VERIFY(!menu->isVisible());
        } else {
            f.key(Qt::Key_F1);
        }
    };
    QVERIFY(folder.set(first.path()));
    askForHelp();
    QVERIFY(folder.set(second.path()));
    askForHelp();
    QCOMPARE(f.opened.size(), 2);
    QCOMPARE(f.opened[0].toLocalFile(), QDir(first.path()).absoluteFilePath(u"Ormali.txt"_s));
    QCOMPARE(f.opened[1].toLocalFile(), QDir(second.path()).absoluteFilePath(u"Ormali.txt"_s));
}

void TestAboutWindows::f1InTheAboutWindowOpensNothing()
{
    // Catches F1 reaching the main window's help while the About window has the focus.
    WindowFixture f;
    QVERIFY(f.ready());
    f.click(f.centreOf(u"Button1"_s));
    QVERIFY(waitForActive(f.about.get()));
    QTest::keyClick(f.about->windowHandle(), Qt::Key_F1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QCOMPARE(f.opened, QList<QUrl>());
    QVERIFY(f.about->isVisible());
}

void TestAboutWindows::aboutButtonAndLogoShowTheOneAboutWindow()
{
    // Catches a second About window, one that does not come to the front and take the focus
    // when asked for again while shown, or one shown elsewhere than its place.
    WindowFixture f;
    QVERIFY(f.ready());
    const QPoint centre(245 + 369 / 2, 146 + 244 / 2);
    f.click(f.centreOf(u"Button1"_s));
    QVERIFY(waitForActive(f.about.get()));
    QCOMPARE(f.about->mapToGlobal(QPoint(0, 0)), QPoint(245, 146));

    // The main window comes to the front over it; the logo brings it back.
    f.form->raise();
    f.form->activateWindow();
    QVERIFY(waitForActive(f.form.get()));
    QTRY_COMPARE(QApplication::topLevelAt(centre), f.form.get());
    QVERIFY(f.about->isVisible());
    f.click(f.centreOf(u"Logo"_s));
    QVERIFY(waitForActive(f.about.get()));
    QTRY_COMPARE(QApplication::topLevelAt(centre), f.about.get());

    // And "à propos..." once more.
    f.form->raise();
    f.form->activateWindow();
    QVERIFY(waitForActive(f.form.get()));
    f.click(f.centreOf(u"Button1"_s));
    QVERIFY(waitForActive(f.about.get()));
    QTRY_COMPARE(QApplication::topLevelAt(centre), f.about.get());

    int abouts = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        abouts += qobject_cast<TForm2 *>(w) != nullptr;
    QCOMPARE(abouts, 1);
    QCOMPARE(f.about->mapToGlobal(QPoint(0, 0)), QPoint(245, 146));
    QCOMPARE(QApplication::focusWidget()->objectName(), u"Button1"_s);
    QCOMPARE(QApplication::focusWidget()->window(), f.about.get());
}

void TestAboutWindows::retourResetsTheAttemptCountOnly_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("mouse on Retour") << "mouse";
    QTest::newRow("Enter") << "Return";
    QTest::newRow("Space") << "Space";
    QTest::newRow("R") << "R";
    QTest::newRow("Alt+R") << "Alt+R";
}

void TestAboutWindows::retourResetsTheAttemptCountOnly()
{
    // Catches "&Retour" that does not give the focus back to the main window (the attempt
    // count would go on), that rewrites the attempt label, or that touches the game.
    QFETCH(QString, how);
    WindowFixture f;
    QVERIFY(f.ready());
    f.start();
    f.click(f.inDot(f.asked()));
    f.start();
    f.click(f.inDot(f.asked())); // the second game's first answer: essai n°2
    QCOMPARE(f.text(u"essai"_s), u"essai n°2"_s);
    QCOMPARE(f.game().nb_essais, 2);
    const int rang = f.game().rang;
    const QString dots = f.dots();

    f.click(f.centreOf(u"Button1"_s));
    QVERIFY(waitForActive(f.about.get()));
    QCOMPARE(f.game().nb_essais, 2);
    QWindow *about = f.about->windowHandle();
    if (how == u"mouse")
        QTest::mouseClick(about, Qt::LeftButton, {}, aboutPlace(f.about.get(), "Button1"));
    else if (how == u"Return")
        QTest::keyClick(about, Qt::Key_Return);
    else if (how == u"Space")
        QTest::keyClick(about, Qt::Key_Space);
    else if (how == u"R")
        QTest::keyClick(about, Qt::Key_R);
    else
        QTest::keyClick(about, Qt::Key_R, Qt::AltModifier);
    QTRY_VERIFY(!f.about->isVisible());
    QVERIFY(waitForActive(f.form.get()));
    QCOMPARE(f.game().nb_essais, 0);
    QCOMPARE(f.text(u"essai"_s), u"essai n°2"_s);
    QCOMPARE(f.game().rang, rang);
    QCOMPARE(f.dots(), dots);

    // The next game's first answer is counted from the reset.
    f.start();
    f.click(f.inDot(f.asked()));
    QCOMPARE(f.text(u"essai"_s), u"essai n°1"_s);
}

void TestAboutWindows::closingTheMainWindowEndsTheProgramWhileAboutIsShown()
{
    // Catches the About window keeping the program running after "&Fermer".
    WindowFixture f;
    QVERIFY(f.ready());
    f.click(f.centreOf(u"Button1"_s));
    QVERIFY(waitForActive(f.about.get()));
    f.form->activateWindow();
    QVERIFY(waitForActive(f.form.get()));
    bool timedOut = false;
    QTimer::singleShot(0, f.form.get(), [&f] { f.click(f.centreOf(u"BitBtn1"_s)); });
    QTimer::singleShot(5000, qApp, [&timedOut] {
        timedOut = true;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    QVERIFY2(!timedOut, "the program went on with only the About window shown");
    QVERIFY(!f.form->isVisible());
}

void TestAboutWindows::noOpenerChangesNothingInTheGame()
{
    // Catches a failed hand-off that shows a message, takes the focus away or touches the game,
    // when the desktop has no opener and there is no help file.
    WindowFixture f;
    QVERIFY(f.ready());
    ormali::desktop::launchThroughXdgOpen(); // the real desktop, as at start, in place of f's
                                             // recorder
    NoOpenerGuard noOpener;
    QTemporaryDir noHelpHere;
    QVERIFY(noOpener.isValid() && noHelpHere.isValid());
    CurrentFolderGuard folder;
    QVERIFY(folder.set(noHelpHere.path()));

    f.start();
    f.click(f.inDot(f.asked()));
    const QString before = f.dots() + f.names() + f.text(u"essai"_s) + f.text(u"Nbrerreur"_s) +
                           f.text(u"nbrreussi"_s) + f.text(u"question"_s);
    const int rang = f.game().rang;
    const auto windows = QGuiApplication::topLevelWindows();
    f.key(Qt::Key_F1);
    f.click(f.centreOf(u"Label4"_s));
    QTest::qWait(300);

    QCOMPARE(QGuiApplication::topLevelWindows(), windows);
    QCOMPARE(QApplication::activeWindow(), f.form.get());
    QCOMPARE(f.game().rang, rang);
    QCOMPARE(f.game().nb_essais, 1);
    QCOMPARE(f.dots() + f.names() + f.text(u"essai"_s) + f.text(u"Nbrerreur"_s) +
                 f.text(u"nbrreussi"_s) + f.text(u"question"_s),
             before);
}

void TestAboutWindows::firstShowingActivatesWithoutTheFocus()
{
    // Catches the first activation waiting for the focus: on an X server without a window
    // manager (this one) the focus never comes to a window that does not ask for it, and a
    // game started from the keyboard asked "Où est " with no city.
    WindowBoard::setFaultsFatal(true);
    TForm1 form;
    form.game().setClock([] { return std::uint32_t(1234); });
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(200);
    QVERIFY2(!form.isActiveWindow(), "the window system gave the window the focus after all");

    QCOMPARE(form.game().questions[1], std::string("Ajaccio ?"));
    QTest::keyClick(form.windowHandle(), Qt::Key_C);
    QCOMPARE(ormali::testing::text(&form, u"question"_s),
             u"Où est "_s + QString::fromStdString(form.game().questions[std::size_t(
                                form.game().ordre[std::size_t(form.game().rang)])]));
}

int main(int argc, char **argv)
{
    return execOnPrivateDisplay<TestAboutWindows>(argc, argv);
}
#include "tst_aboutwindows.moc"
