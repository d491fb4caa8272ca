// The windows' input on a real X desktop (a private Xvfb with Openbox, support/xdesktop.h), for
// what only the X server shows: keyboard layouts of other scripts (setxkbmap) with the physical
// keys pressed by their X key codes, keys held down and repeated by the X server itself, and
// mouse releases over another program's always-on-top window.
#include "displaymain.h"
#include "layout.h"
#include "windowfixture.h"

#include <QMenu>
#include <QProcess>
#include <QSignalSpy>

#include <cstring>

namespace layout = ormali::layout;

namespace {

XDesktop *desktop = nullptr;

const QString onTopTitle = QStringLiteral("ormali-test-on-top");

// The X key codes (evdev code + 8) of the keys that carry these on a US keyboard.
namespace code {
constexpr int C = 54, P = 33, V = 55, F = 41, R = 27, F1 = 67, Menu = 135, Down = 116, Return = 36,
              AltL = 64, ShiftL = 50;
}

QString id(QWidget *w)
{
    return QString::number(w->winId());
}

// Presses and releases the key of that X key code with the modifiers' keys held around it.
void press(int keycode, QList<int> modifiers = {})
{
    QStringList args;
    for (int m : modifiers)
        args << QStringLiteral("keydown") << QString::number(m);
    args << QStringLiteral("key") << QString::number(keycode);
    for (int m : modifiers)
        args << QStringLiteral("keyup") << QString::number(m);
    desktop->xdotool(args);
}

// Holds the key of that X key code down for ms milliseconds, so that the X server repeats it.
void hold(int keycode, int ms)
{
    desktop->xdotool({QStringLiteral("keydown"), QString::number(keycode)});
    QTest::qWait(ms);
    desktop->xdotool({QStringLiteral("keyup"), QString::number(keycode)});
}

// Sets the X server's keyboard layout, as a user does; false when setxkbmap failed.
bool setLayout(const QString &layout)
{
    return QProcess::execute(QStringLiteral("setxkbmap"),
                             {QStringLiteral("-display"), QString::fromLatin1(desktop->display()),
                              QStringLiteral("-layout"), layout}) == 0;
}

// Counts the key presses of one X key code that reach the program's windows (the main window,
// its menu, the About window), each once.
class PressCounter : public QObject
{
public:
    explicit PressCounter(int keycode) : m_keycode(keycode) { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && qobject_cast<QWindow *>(watched) &&
            static_cast<QKeyEvent *>(event)->nativeScanCode() == quint32(m_keycode))
            ++count;
        return false;
    }

private:
    int m_keycode;
};

} // namespace

class tst_DesktopInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void lettersUnderEveryLayout_data();
    void lettersUnderEveryLayout();
    void heldKeys_data();
    void heldKeys();
    void releasesOverAnotherProgramsWindow_data();
    void releasesOverAnotherProgramsWindow();

private:
    QProcess m_onTop; // another program's always-on-top window, over Lyon's dot
};

void tst_DesktopInput::initTestCase()
{
    ormali::prepareApplication();
    QVERIFY2(setLayout(QStringLiteral("us")), "setxkbmap failed (Debian package x11-xkb-utils)");

    m_onTop.setProgram(QCoreApplication::applicationFilePath());
    m_onTop.setArguments({QStringLiteral("--on-top")});
    m_onTop.start();
    QVERIFY(m_onTop.waitForStarted());
    bool ok = false;
    const QString window =
        desktop->xdotool({"search", "--sync", "--onlyvisible", "--name", onTopTitle}, &ok)
            .section(u'\n', 0, 0);
    QVERIFY2(ok && !window.isEmpty(), "the other program's window did not appear");
    // 20 pixels of it on every side of the dot's box.
    const ormali::City &lyon = ormali::city(25);
    const QPoint at = layout::windowPos + QPoint(lyon.dotLeft, lyon.dotTop) - QPoint(20, 20);
    desktop->xdotool(
        {"windowmove", "--sync", window, QString::number(at.x()), QString::number(at.y())}, &ok);
    QVERIFY2(ok, "the other program's window could not be moved over the dot");
}

void tst_DesktopInput::cleanupTestCase()
{
    m_onTop.kill();
    m_onTop.waitForFinished();
    setLayout(QStringLiteral("us"));
}

// ---- Keyboard layouts -----------------------------------------------------------------------

void tst_DesktopInput::lettersUnderEveryLayout_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("us") << "us";
    QTest::newRow("ru") << "ru";
    QTest::newRow("gr") << "gr";
    QTest::newRow("il") << "il";
    QTest::newRow("ru,us") << "ru,us"; // Russian active, US loaded beside it
    QTest::newRow("fr") << "fr";
}

void tst_DesktopInput::lettersUnderEveryLayout()
{
    // Catches accelerators that work only where the key gives a Latin letter: under "ru", "gr"
    // and "il" neither C nor Alt+C started a game. Under "ru,us" Qt's own mnemonic finds Alt+C in
    // the US group: a key that acted twice, once by the window and once by Qt a tenth of a
    // second later, would show as a second start or pass. Under "fr" the keys keep their own
    // letters. Every layout must give the trace of the US one.
    QFETCH(QString, layout);
    QVERIFY(setLayout(layout));
    auto restore = qScopeGuard([] { setLayout(QStringLiteral("us")); });

    WindowFixture f;
    QVERIFY(f.ready());
    QCOMPARE(f.form->mapToGlobal(QPoint(0, 0)), layout::windowPos);
    QSignalSpy starts(f.button(QStringLiteral("re_commencer")), &QPushButton::clicked);
    QSignalSpy retours(f.about->findChild<QPushButton *>(QStringLiteral("Button1")),
                       &QPushButton::clicked);
    auto state = [&] {
        return QStringLiteral("rang %1, errors %2, starts %3, retours %4, help %5%6%7")
            .arg(f.game().rang)
            .arg(f.game().nb_erreurs)
            .arg(starts.count())
            .arg(retours.count())
            .arg(f.opened.size())
            .arg(f.about->isVisible() ? QStringLiteral(", About shown") : QString())
            .arg(f.form->isVisible() ? QString() : QStringLiteral(", closed"));
    };
    struct Step
    {
        const char *what;
        int keycode;
        QList<int> modifiers;
        QString after;
    };
    const QList<Step> steps{
        {"C starts", code::C, {}, "rang 1, errors 0, starts 1, retours 0, help 0"},
        {"V reveals", code::V, {}, "rang 2, errors 1, starts 1, retours 0, help 0"},
        {"P passes", code::P, {}, "rang 3, errors 1, starts 1, retours 0, help 0"},
        {"Alt+C restarts", code::C, {code::AltL}, "rang 1, errors 0, starts 2, retours 0, help 0"},
        {"Shift+P passes",
         code::P,
         {code::ShiftL},
         "rang 2, errors 0, starts 2, retours 0, help 0"},
        {"Alt+V of a disabled button",
         code::V,
         {code::AltL},
         "rang 2, errors 0, starts 2, retours 0, help 0"},
        {"F1 opens the help", code::F1, {}, "rang 2, errors 0, starts 2, retours 0, help 1"},
        {"R is no letter of the main window",
         code::R,
         {},
         "rang 2, errors 0, starts 2, retours 0, help 1"},
        {"R closes the About window", code::R, {}, "rang 2, errors 0, starts 2, retours 1, help 1"},
        {"Alt+R closes the About window",
         code::R,
         {code::AltL},
         "rang 2, errors 0, starts 2, retours 2, help 1"},
        {"F ends the program",
         code::F,
         {},
         "rang 2, errors 0, starts 2, retours 2, help 1, closed"},
    };
    for (const Step &step : steps) {
        if (QByteArray(step.what).contains("About window")) {
            f.form->Button1Click();
            QTRY_VERIFY(f.about->isActiveWindow());
        } else if (!f.form->isActiveWindow()) {
            desktop->xdotool({"windowactivate", "--sync", id(f.form.get())});
            QTRY_VERIFY(f.form->isActiveWindow());
        }
        press(step.keycode, step.modifiers);
        const auto failure = [&] {
            return QStringLiteral("%1, then: %2 instead of %3, layout %4")
                .arg(QLatin1String(step.what), state(), step.after, layout);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(state() == step.after, qPrintable(failure()), 5000);
        // Time for a click that Qt's mnemonic, which needs Alt, would make a tenth of a second
        // later; a key that a handler takes acts at once.
        QTest::qWait(step.modifiers.contains(code::AltL) ? 250 : 50);
        QVERIFY2(state() == step.after, qPrintable(failure()));
    }
}

// ---- Held keys ------------------------------------------------------------------------------

void tst_DesktopInput::heldKeys_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("keycode"); // the key held
    QTest::addColumn<int>("helps");   // hand-offs of the help file
    QTest::addColumn<QString>("after");
    // The X server repeats a held key after 660 ms, 25 times a second.
    QTest::newRow("F1 held on a button") << "button" << code::F1 << 1 << "rang 0";
    QTest::newRow("F1 held on the window itself") << "window" << code::F1 << 1 << "rang 0";
    QTest::newRow("F1 held, then pressed again") << "again" << code::F1 << 2 << "rang 0";
    QTest::newRow("menu key held") << "button" << code::Menu << 0 << "rang 0, menu";
    QTest::newRow("Enter held on the menu's Aide") << "aide" << code::Return << 1 << "rang 1";
    QTest::newRow("C held restarts on every repeat") << "button" << code::C << 0 << "rang 1";
}

void tst_DesktopInput::heldKeys()
{
    // Catches a held key that hands something to the desktop on every repeat: holding F1 for
    // five seconds opened the help 109 times, and Qt marks only some of the X server's repeats
    // as such. Also that a later press is new again, that the menu key held opens one menu,
    // that Enter held on the menu's "Aide" opens the help once (its repeats then reach the start
    // button, which restarts the game on each, as the rules have it), and that a held letter
    // still clicks its button on every repeat.
    QFETCH(QString, how);
    QFETCH(int, keycode);
    QFETCH(int, helps);
    QFETCH(QString, after);
    WindowFixture f;
    QVERIFY(f.ready());
    QSignalSpy starts(f.button(QStringLiteral("re_commencer")), &QPushButton::clicked);
    if (how == u"window")
        f.form->setFocus();
    if (how == u"aide") {
        press(code::Menu);
        QTRY_VERIFY(f.form->popupMenu()->isVisible());
        press(code::Down);
        QTRY_VERIFY(f.form->popupMenu()->activeAction());
    }
    PressCounter presses(keycode);
    hold(keycode, 1300);
    if (how == u"again")
        press(keycode);
    QTest::qWait(300);
    qInfo("%s: %d presses reached the program, %d hand-offs, %lld starts", QTest::currentDataTag(),
          presses.count, int(f.opened.size()), starts.count());
    QVERIFY2(presses.count >= 10, "the X server did not repeat the key");
    QCOMPARE(f.opened.size(), helps);
    for (const QUrl &url : std::as_const(f.opened))
        QCOMPARE(url, ormali::desktop::helpFile());
    QString state = QStringLiteral("rang %1").arg(f.game().rang);
    if (f.form->popupMenu()->isVisible())
        state += QStringLiteral(", menu");
    QCOMPARE(state, after);
    if (keycode == code::C || how == u"aide")
        QVERIFY2(starts.count() >= 10, "a held key clicked its button only once");
    else
        QCOMPARE(starts.count(), 0);
}

// ---- Releases over another program's window -------------------------------------------------

void tst_DesktopInput::releasesOverAnotherProgramsWindow_data()
{
    QTest::addColumn<int>("button");    // xdotool's numbers: 1 left, 2 middle, 3 right
    QTest::addColumn<int>("pressOn");   // the city whose dot is pressed; 0: the bare map
    QTest::addColumn<int>("releaseOn"); // the city over whose dot it is released
    QTest::addColumn<int>("answers");   // the city answered; 0: none
    QTest::addColumn<bool>("menu");
    // Lyon (25) lies under the other program's window; Dijon (16) is uncovered.
    QTest::newRow("right release over the other program's window") << 3 << 0 << 25 << 0 << false;
    QTest::newRow("middle release over the other program's window") << 2 << 0 << 25 << 0 << false;
    QTest::newRow("right release over the map") << 3 << 0 << 16 << 16 << true;
    QTest::newRow("middle release over the map") << 2 << 0 << 16 << 16 << false;
    QTest::newRow("left press on a dot captures: released over the other program's window")
        << 1 << 16 << 25 << 16 << false;
}

void tst_DesktopInput::releasesOverAnotherProgramsWindow()
{
    // Catches a right or middle release over another program's always-on-top window answering
    // for the dot beneath it and opening the menu: the press was on the map, so the X server
    // gives the release to the main window, at coordinates inside it. The same release over the
    // map answers as before, and the left button's capture is kept.
    QFETCH(int, button);
    QFETCH(int, pressOn);
    QFETCH(int, releaseOn);
    QFETCH(int, answers);
    QFETCH(bool, menu);
    WindowFixture f;
    QVERIFY(f.ready());
    QCOMPARE(f.form->mapToGlobal(QPoint(0, 0)), layout::windowPos);
    f.start();
    f.ask({answers ? answers : releaseOn});
    const QString before = f.dots();

    auto moveTo = [&f](QPoint inWindow) {
        const QPoint p = f.form->mapToGlobal(inWindow);
        desktop->xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
    };
    // Away first: xdotool's --sync waits for the pointer to move.
    desktop->xdotool({"mousemove", "0", "0"});
    moveTo(pressOn ? f.inDot(pressOn) : QPoint(200, 300));
    desktop->xdotool({"mousedown", QString::number(button)});
    QTRY_VERIFY(QGuiApplication::mouseButtons() != Qt::NoButton);
    moveTo(f.inDot(releaseOn));
    desktop->xdotool({"mouseup", QString::number(button)});
    QTRY_COMPARE(QGuiApplication::mouseButtons(), Qt::NoButton);
    QTest::qWait(100);

    QString expected = before;
    if (answers)
        expected[answers - 1] = u'g';
    QCOMPARE(f.dots(), expected);
    QCOMPARE(f.game().rang, answers ? 2 : 1);
    QCOMPARE(f.form->popupMenu()->isVisible(), menu);
}

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--on-top") == 0) {
        // Another program: a small always-on-top window, placed by the test.
        QApplication app(argc, argv);
        QWidget onTop(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        onTop.setWindowTitle(onTopTitle);
        QPalette p = onTop.palette();
        p.setColor(QPalette::Window, Qt::magenta);
        onTop.setPalette(p);
        onTop.setAutoFillBackground(true);
        onTop.setGeometry(800, 600, 49, 57);
        onTop.show();
        return app.exec();
    }

    return execOnPrivateDisplay<tst_DesktopInput, XDesktop>(argc, argv, &desktop);
}

#include "tst_desktopinput.moc"
