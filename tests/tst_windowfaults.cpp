// Faults of the program itself that must show rather than pass unseen: a control that the quiz
// rules name and the main window does not have (WindowBoard), and a handler reached while the main
// window is being destroyed. Each case runs in a child process, this program started again with
// the case's arguments, so that a case that stops the program can be seen stopping.
#include "tform1.h"
#include "tform2.h"
#include "windowboard.h"

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

// ---- The child's side -------------------------------------------------------------------------

// Reads what the board is asked for on a real main window: "dot NAME" (a dot's colour, written
// as six hexadecimal digits) or "text NAME". mode is "fatal", "release" or "default".
int readBoard(const QString &mode, const QString &what, const QString &name)
{
    if (mode == u"fatal")
        WindowBoard::setFaultsFatal(true);
    else if (mode == u"release")
        WindowBoard::setFaultsFatal(false);
    TForm1 form;
    WindowBoard board(&form, *form.announcer());
    const std::string n = name.toStdString();
    if (what == u"dot")
        std::printf("%06x\n", unsigned(board.dotColour(n)));
    else
        std::printf("\"%s\"\n", board.text(n).c_str());
    return 0;
}

// Destroys the main window while the About window has the focus, and tells the window of a focus
// change to the main window from the moment its controls go, as a window system may: the
// activation tracker must not call into the game, which is gone by then.
int destroyWhileFocusComes()
{
    auto form = std::make_unique<TForm1>();
    TForm2 about;
    form->setAboutWindow(&about);
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get()))
        return 2;
    about.showAbout();
    if (!QTest::qWaitForWindowActive(&about))
        return 2;
    QWindow *main = form->windowHandle();
    // The menu is a control made before the tracker, so it goes before it among the children.
    QObject::connect(form->popupMenu(), &QObject::destroyed, qGuiApp,
                     [main] { emit qGuiApp->focusWindowChanged(main); });
    form.reset();
    std::printf("destroyed\n");
    return 0;
}

// ---- The parent's side ------------------------------------------------------------------------

struct Run
{
    bool crashed = false;
    int exitCode = 0;
    QString out;
    QString err;
};

Run runChild(const QStringList &args)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), QStringList{"--case"} + args);
    Run run;
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        run.crashed = true;
        run.err = QStringLiteral("(the child did not end)");
        return run;
    }
    run.crashed = child.exitStatus() == QProcess::CrashExit;
    run.exitCode = child.exitCode();
    run.out = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    run.err = QString::fromLocal8Bit(child.readAllStandardError());
    return run;
}

} // namespace

class tst_WindowFaults : public QObject
{
    Q_OBJECT

private slots:
    void wrongNames_data();
    void wrongNames();
    void destroyingTheMainWindowReachesNoHandler();
};

void tst_WindowFaults::wrongNames_data()
{
    QTest::addColumn<QString>("mode"); // fatal, release or default (this build's)
    QTest::addColumn<QString>("what"); // dot or text
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("stops");
    QTest::addColumn<QString>("message"); // on stderr; empty: nothing
    QTest::addColumn<QString>("read");    // what the read gave, when it did not stop
#ifdef QT_NO_DEBUG
    const bool debugBuild = false;
#else
    const bool debugBuild = true;
#endif
    const QString noSp54 = QStringLiteral("Ormali: no control named sp54");
    QTest::newRow("a dot of no city, faults fatal") << "fatal"
                                                    << "dot"
                                                    << "sp54" << true << noSp54 << "";
    QTest::newRow("a dot of no city, as a release build") << "release"
                                                          << "dot"
                                                          << "sp54" << false << noSp54 << "0000ff";
    QTest::newRow("a dot of no city, as this build does")
        << "default"
        << "dot"
        << "sp54" << debugBuild << noSp54 << (debugBuild ? "" : "0000ff");
    QTest::newRow("a name label read as a dot, faults fatal")
        << "fatal"
        << "dot"
        << "lp3" << true << "Ormali: no dot named lp3"
        << "";
    QTest::newRow("a name label read as a dot, as a release build")
        << "release"
        << "dot"
        << "lp3" << false << "Ormali: no dot named lp3"
        << "0000ff";
    QTest::newRow("the map's text, faults fatal") << "fatal"
                                                  << "text"
                                                  << "Europe" << true << "Ormali: no text on Europe"
                                                  << "";
    QTest::newRow("a dot named in capitals is found") << "fatal"
                                                      << "dot"
                                                      << "SP17" << false << ""
                                                      << "0000ff";
    QTest::newRow("a button's text") << "fatal"
                                     << "text"
                                     << "re_commencer" << false << ""
                                     << "\"&Commencer\"";
}

void tst_WindowFaults::wrongNames()
{
    // Catches a control named wrongly by the program that passes with a warning nobody reads
    // (a dot of no city read as blue) in the tests and in debug builds, a release build that
    // stops the game for it, and a fault found where there is none.
    QFETCH(QString, mode);
    QFETCH(QString, what);
    QFETCH(QString, name);
    QFETCH(bool, stops);
    QFETCH(QString, message);
    QFETCH(QString, read);
    const Run run = runChild({QStringLiteral("board"), mode, what, name});
    QVERIFY2(run.crashed == stops, qPrintable(QStringLiteral("stopped: %1, exit %2, stderr: %3")
                                                  .arg(run.crashed)
                                                  .arg(run.exitCode)
                                                  .arg(run.err)));
    if (!stops) {
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, read);
    }
    if (message.isEmpty())
        QVERIFY2(!run.err.contains(u"Ormali:"), qPrintable(run.err));
    else
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

void tst_WindowFaults::destroyingTheMainWindowReachesNoHandler()
{
    // Catches the activation tracker outliving the game it calls into: a focus change that
    // comes while the main window's controls are destroyed ran FormActivate on a game already
    // freed, and the program crashed on its way out.
    const Run run = runChild({QStringLiteral("destroy")});
    const bool ended = !run.crashed && run.exitCode == 0 && run.out == u"destroyed";
    if (!ended)
        qWarning().noquote() << run.err.right(4000);
    QVERIFY2(ended, qPrintable(QStringLiteral("the child crashed: %1, exit %2 (its stderr above)")
                                   .arg(run.crashed)
                                   .arg(run.exitCode)));
}

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--case") == 0) {
        // A case that stops the program leaves no core file behind.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        QApplication app(argc, argv);
        const QStringList args = QCoreApplication::arguments().mid(2);
        if (args.value(0) == u"board" && args.size() == 4)
            return readBoard(args[1], args[2], args[3]);
        if (args.value(0) == u"destroy")
            return destroyWhileFocusComes();
        return 3;
    }
    QCoreApplication app(argc, argv);
    tst_WindowFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowfaults.moc"
