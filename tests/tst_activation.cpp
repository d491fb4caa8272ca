// Activation and ending under a real window system: a private X display with a window manager,
// another program to switch to, and the program itself ended by its close button and by the
// window manager.
#include "displaymain.h"
#include "windowfixture.h"

#include <QProcess>

#include <cstring>

namespace {

XDesktop *desktop = nullptr;

const QString otherTitle = QStringLiteral("ormali-test-other-program");

QString id(QWidget *w)
{
    return QString::number(w->winId());
}

} // namespace

class tst_Activation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void switchingProgramsDoesNotActivate_data();
    void switchingProgramsDoesNotActivate();
    void comingBackFromAboutActivates();
    void activatingClickRunsFormActivateFirst();
    void programEndsWithExitCodeZero_data();
    void programEndsWithExitCodeZero();

private:
    QProcess m_other; // another program's window
    QString m_otherId;
};

void tst_Activation::initTestCase()
{
    ormali::prepareApplication();
    m_other.setProgram(QCoreApplication::applicationFilePath());
    m_other.setArguments({QStringLiteral("--other-program")});
    m_other.start();
    QVERIFY(m_other.waitForStarted());
    bool ok = false;
    m_otherId = desktop->xdotool({"search", "--sync", "--onlyvisible", "--name", otherTitle}, &ok)
                    .section(u'\n', 0, 0);
    QVERIFY2(ok && !m_otherId.isEmpty(), "the other program's window did not appear");
}

void tst_Activation::cleanupTestCase()
{
    m_other.kill();
    m_other.waitForFinished();
}

void tst_Activation::switchingProgramsDoesNotActivate_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("to another program and back") << "other";
    QTest::newRow("to another program, back by a click on the map") << "other-click";
    QTest::newRow("minimise and restore") << "minimise";
}

void tst_Activation::switchingProgramsDoesNotActivate()
{
    // Catches FormActivate running on every activation Qt reports: the attempt number would
    // start again whenever the player looks at another program.
    QFETCH(QString, how);
    WindowFixture f;
    QVERIFY(f.ready());
    QCOMPARE(f.game().questions[1], std::string("Ajaccio ?")); // the first showing activated it
    f.game().nb_essais = 5;

    if (how == u"minimise") {
        desktop->xdotool({"windowminimize", "--sync", id(f.form.get())});
        QTRY_VERIFY(!f.form->isActiveWindow());
    } else {
        desktop->xdotool({"windowactivate", "--sync", m_otherId});
        QTRY_VERIFY(!f.form->isActiveWindow());
    }
    if (how == u"other-click") {
        const QPoint p = f.form->mapToGlobal(QPoint(200, 300));
        desktop->xdotool(
            {"mousemove", "--sync", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    } else {
        desktop->xdotool({"windowactivate", "--sync", id(f.form.get())});
    }
    QTRY_VERIFY(f.form->isActiveWindow());
    QCOMPARE(f.game().nb_essais, 5);
}

void tst_Activation::comingBackFromAboutActivates()
{
    // Catches the return from the About window not counted, or counted only through another
    // program.
    WindowFixture f;
    QVERIFY(f.ready());
    f.game().nb_essais = 5;
    f.about->showAbout();
    QTRY_VERIFY(f.about->isActiveWindow());
    QCOMPARE(f.game().nb_essais, 5);
    // Through another program: the About window was the program's last, so coming back counts.
    desktop->xdotool({"windowactivate", "--sync", m_otherId});
    QTRY_VERIFY(!f.about->isActiveWindow());
    desktop->xdotool({"windowactivate", "--sync", id(f.form.get())});
    QTRY_VERIFY(f.form->isActiveWindow());
    QCOMPARE(f.game().nb_essais, 0);
}

void tst_Activation::activatingClickRunsFormActivateFirst()
{
    // Catches FormActivate running after the click that activates the window (the window
    // system tells of the new focus after the click): the first answer would then show the
    // old attempt number plus one.
    WindowFixture f;
    QVERIFY(f.ready());
    f.start();
    f.click(f.inDot(f.asked()));
    f.start();
    QCOMPARE(f.game().nb_essais, 1);
    f.about->showAbout();
    QTRY_VERIFY(f.about->isActiveWindow());
    const QPoint p = f.form->mapToGlobal(f.inDot(f.asked()));
    desktop->xdotool(
        {"mousemove", "--sync", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    QTRY_COMPARE(f.game().rang, 2);
    QTRY_VERIFY(f.form->isActiveWindow());
    QCOMPARE(f.text(QStringLiteral("essai")), QStringLiteral("essai n°1"));
    QCOMPARE(f.game().nb_essais, 1);
}

void tst_Activation::programEndsWithExitCodeZero_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Fermer") << "button";
    QTest::newRow("the window manager's Close") << "wm";
}

void tst_Activation::programEndsWithExitCodeZero()
{
    // Catches a program that survives its main window, asks something, or ends with a failure
    // code.
    QFETCH(QString, how);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(desktop->display()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(ORMALI_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    bool ok = false;
    const QString window =
        desktop->xdotool({"search", "--sync", "--onlyvisible", "--name", "^Ormali$"}, &ok)
            .section(u'\n', 0, 0);
    QVERIFY2(ok && !window.isEmpty(), "the program's window did not appear");
    desktop->xdotool({"windowactivate", "--sync", window});
    if (how == u"button") {
        // The middle of "&Fermer", on the screen.
        namespace layout = ormali::layout;
        const QPoint fermer =
            layout::windowPos + layout::fixedControl(u"BitBtn1").geometry.center();
        desktop->xdotool({"mousemove", "--sync", QString::number(fermer.x()),
                          QString::number(fermer.y()), "click", "1"});
    } else {
        desktop->xdotool({"key", "--clearmodifiers", "alt+F4"});
    }
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--other-program") == 0) {
        QApplication app(argc, argv);
        QWidget other;
        other.setWindowTitle(otherTitle);
        other.setGeometry(750, 600, 200, 100);
        other.show();
        return app.exec();
    }

    return execOnPrivateDisplay<tst_Activation, XDesktop>(argc, argv, &desktop);
}

#include "tst_activation.moc"
