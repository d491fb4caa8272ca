// Faults of the program itself that must show rather than pass unseen: a handler reached while the
// main window is being destroyed. Each case runs in a child process, this program started again
// with the case's arguments, so that a case that stops the program can be seen stopping.
#include "tform1.h"
#include "tform2.h"

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

// ---- The child's side -------------------------------------------------------------------------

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
    void destroyingTheMainWindowReachesNoHandler();
};

void tst_WindowFaults::destroyingTheMainWindowReachesNoHandler()
{
    // Catches the activation tracker outliving the game it calls into: a focus change that
    // comes while the main window's controls are destroyed ran FormActivate on a game already
    // freed, and the program crashed on its way out.
    const Run run = runChild({QStringLiteral("destroy")});
    QVERIFY2(!run.crashed && run.exitCode == 0 && run.out == u"destroyed",
             qPrintable(QStringLiteral("crashed: %1, exit %2, stderr:\n%3")
                            .arg(run.crashed)
                            .arg(run.exitCode)
                            .arg(run.err.right(3000))));
}

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--case") == 0) {
        // A case that stops the program leaves no core file behind.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        QApplication app(argc, argv);
        const QStringList args = QCoreApplication::arguments().mid(2);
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
