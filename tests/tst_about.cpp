// The About window: its controls, focus and keys, hover colours, link clicks, showing and
// hiding, and the real hand-off to the desktop's opener. It runs on its own X server, because
// pointer moves that enter and leave windows, activation between windows and the desktop's
// opener all need a real window system.
#include "appearance.h"
#include "colours.h"
#include "displaymain.h"
#include "guards.h"
#include "handoffrecorder.h"
#include "handoffs.h"
#include "layout.h"
#include "tform2.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace ormali;
using namespace ormali::colours;
using namespace Qt::StringLiterals;

namespace {

QString colourName(const QColor &c)
{
    if (c == lime)
        return QStringLiteral("lime");
    if (c == red)
        return QStringLiteral("red");
    return c.name();
}

// Counts the events of one type that reach an object, before the object handles them.
class EventCounter : public QObject
{
public:
    EventCounter(QObject *watched, QEvent::Type type) : m_type(type)
    {
        watched->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};

// A plain window standing where the main window stands, for what needs a second window.
QWidget *makeMainStandIn()
{
    auto *w = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    w->setGeometry(100, 5, 616, 561);
    return w;
}

// The stand-in, shown and active, as the main window is when it shows the About window.
QWidget *showMainStandIn()
{
    QWidget *w = makeMainStandIn();
    w->show();
    w->activateWindow();
    if (!QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }))
        qWarning("the stand-in main window could not be activated");
    return w;
}

// The About window, where the main window puts it when the main window stands at its place.
TForm2 *makeAbout(QWidget *parent = nullptr)
{
    auto *about = new TForm2(parent);
    about->move(ormali::layout::aboutPos);
    return about;
}

} // namespace

class TestAbout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void controlsHaveTheirTextsPlacesAndLooks_data();
    void controlsHaveTheirTextsPlacesAndLooks();
    void windowIsFramelessNavyAtItsPlace();
    void showingTwiceKeepsOneWindowAtItsPlaceInFront();
    void focusIsOnRetourWhenShown();
    void keysOnRetour_data();
    void keysOnRetour();
    void f1IsSwallowedEvenByAProgramWideShortcut();
    void hoverColours_data();
    void hoverColours();
    void coloursAndPlaceSurviveHideAndShow();
    void linkClicks_data();
    void linkClicks();
    void retourGivesTheFocusBackToTheMainWindow_data();
    void retourGivesTheFocusBackToTheMainWindow();
    void closingTheMainWindowEndsTheProgramWhileAboutIsShown();
    // The two tests of the real desktop come last: they hand off through the program's own
    // launcher, as the program does from its start, and it stays set for the rest of the run.
    void helpFileIsBesideTheProgramInUtf8_data();
    void helpFileIsBesideTheProgramInUtf8();
    void noOpenerOrMissingHelpShowsNothingAndChangesNothing();
    void desktopOpenerGetsTheTargetAsOneArgument_data();
    void desktopOpenerGetsTheTargetAsOneArgument();

private:
    QLabel *label(const char *name) const
    {
        return m_form->findChild<QLabel *>(QLatin1String(name));
    }
    QPushButton *retour() const
    {
        return m_form->findChild<QPushButton *>(QStringLiteral("Button1"));
    }
    QString links() const
    {
        return colourName(label("Label2")->palette().color(QPalette::WindowText)) + u' ' +
               colourName(label("Label8")->palette().color(QPalette::WindowText));
    }
    // The window coordinates of a named place: the centre of a control, a spot of bare
    // background, or "outside" (a point of the screen away from every window).
    QPoint place(const QString &name) const;
    void showAndWait();
    // Moves the real pointer there and waits until the window has heard of it.
    void pointerTo(const QString &name);

    QPointer<TForm2> m_form; // may go with its parent in a test
    // Holds a stand-in for the desktop's opener, "xdg-open", that writes the arguments it was
    // given, NUL-terminated, to the file named by ORMALI_OPENER_LOG, for the whole run.
    QTemporaryDir m_openerBin{QDir::tempPath() + u"/ormali-bin-XXXXXX"_s};
    std::optional<HandOffRecorder> m_handOffs; // from init() to cleanup()
};

void TestAbout::initTestCase()
{
    // The program's look, as at start-up.
    ormali::prepareApplication();
    QVERIFY(m_openerBin.isValid());
    QFile opener(m_openerBin.filePath(u"xdg-open"_s));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$ORMALI_OPENER_LOG.part\"\n"
                 "mv \"$ORMALI_OPENER_LOG.part\" \"$ORMALI_OPENER_LOG\"\n");
    opener.close();
    QVERIFY(opener.setPermissions(opener.permissions() | QFile::ExeOwner));
}

void TestAbout::init()
{
    m_handOffs.emplace();
    QCursor::setPos(QGuiApplication::primaryScreen(), 5, 5);
    m_form = makeAbout();
}

void TestAbout::cleanup()
{
    delete m_form;
    m_form = nullptr;
    m_handOffs.reset();
}

QPoint TestAbout::place(const QString &name) const
{
    if (name == u"background")
        return {20, 20};
    if (name == u"outside")
        return m_form->mapFromGlobal(QPoint(5, 5));
    auto *w = m_form->findChild<QWidget *>(name);
    Q_ASSERT(w);
    return w->geometry().center();
}

void TestAbout::showAndWait()
{
    m_form->showAbout();
    // Not qWaitForWindowActive(): a window counts as active there while its parent is.
    QTRY_COMPARE(QApplication::activeWindow(), m_form.data());
}

void TestAbout::pointerTo(const QString &name)
{
    const bool outside = name == u"outside";
    EventCounter heard(m_form->windowHandle(), outside ? QEvent::Leave : QEvent::MouseMove);
    QCursor::setPos(m_form->screen(), m_form->mapToGlobal(place(name)));
    QTRY_VERIFY2(heard.count > 0, qPrintable(u"the pointer did not reach "_s + name));
}

void TestAbout::controlsHaveTheirTextsPlacesAndLooks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("topLeft");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("underlined");
    QTest::addColumn<bool>("hand");

    QTest::newRow("Label7") << "Auteur :" << QPoint(97, 99) << aqua << false << false;
    QTest::newRow("Label2") << "Les développeurs d'Ormali" << QPoint(147, 99) << lime << true
                            << true;
    QTest::newRow("Label1") << "Fond de carte :" << QPoint(111, 131) << aqua << false << false;
    QTest::newRow("Label8") << "GSHHG (P. Wessel, W. Smith)" << QPoint(192, 131) << lime << true
                            << true;
    QTest::newRow("Button1") << "&Retour" << QPoint(147, 202) << QColor(Qt::black) << false << true;
}

void TestAbout::controlsHaveTheirTextsPlacesAndLooks()
{
    // Catches a control misnamed, misplaced, mis-lettered or mis-coloured, a text that runs
    // out of the window, or a font that is not the program's at 11 pixels.
    QFETCH(QString, text);
    QFETCH(QPoint, topLeft);
    QFETCH(QColor, colour);
    QFETCH(bool, underlined);
    QFETCH(bool, hand);

    auto *w = m_form->findChild<QWidget *>(QLatin1String(QTest::currentDataTag()));
    QVERIFY(w);
    QCOMPARE(w->pos(), topLeft);
    QVERIFY2(m_form->rect().contains(w->geometry()), "the control runs out of the window");
    QCOMPARE(w->font().pixelSize(), 11);
    QCOMPARE(w->font().family(), QApplication::font().family());
    QCOMPARE(w->font().underline(), underlined);
    QCOMPARE(w->cursor().shape(), hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (auto *l = qobject_cast<QLabel *>(w)) {
        QCOMPARE(l->text(), text);
        QCOMPARE(l->palette().color(QPalette::WindowText), colour);
        QVERIFY2(l->width() >= l->sizeHint().width(), "the label cuts its text");
        QCOMPARE(l->focusPolicy(), Qt::NoFocus);
    } else {
        auto *b = qobject_cast<QPushButton *>(w);
        QVERIFY(b);
        QCOMPARE(b->text(), text);
        QCOMPARE(b->size(), QSize(75, 25));
        QCOMPARE(b->palette().color(QPalette::ButtonText), colour);
    }
}

void TestAbout::windowIsFramelessNavyAtItsPlace()
{
    // Catches a framed or resizable window, a wrong place or colour, or a window that shows
    // itself when it is made.
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_form->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Auteur"));
    showAndWait();
    QCOMPARE(m_form->mapToGlobal(QPoint(0, 0)), QPoint(245, 146));
    QCOMPARE(m_form->size(), QSize(369, 244));
    QCOMPARE(m_form->frameGeometry(), m_form->geometry());
    QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
    const QImage shot = m_form->grab().toImage();
    QCOMPARE(shot.pixelColor(place(u"background"_s)), QColor(0, 0, 128));
}

void TestAbout::showingTwiceKeepsOneWindowAtItsPlaceInFront()
{
    // Catches a second About window, a window that moves when shown again, or one that stays
    // behind the main window when asked for again.
    QScopedPointer<QWidget> main(makeMainStandIn());
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.data()));
    showAndWait();

    main->raise();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main.data()));
    const QPoint centre = m_form->mapToGlobal(m_form->rect().center());
    QTRY_COMPARE(QApplication::topLevelAt(centre), main.data());

    m_form->showAbout();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QTRY_COMPARE(QApplication::topLevelAt(centre), m_form);
    QCOMPARE(m_form->mapToGlobal(QPoint(0, 0)), QPoint(245, 146));
    int abouts = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        abouts += qobject_cast<TForm2 *>(w) != nullptr;
    QCOMPARE(abouts, 1);
}

void TestAbout::focusIsOnRetourWhenShown()
{
    // Catches a window shown without keyboard focus, or with it elsewhere than on "&Retour",
    // also after a click on a link and when shown a second time.
    QScopedPointer<QWidget> main(showMainStandIn());
    showAndWait();
    QCOMPARE(QApplication::focusWidget(), retour());
    QTest::mouseClick(m_form->windowHandle(), Qt::LeftButton, {}, place(u"Label8"_s));
    QCOMPARE(QApplication::focusWidget(), retour());
    m_form->Button1Click();
    QTRY_COMPARE(QApplication::activeWindow(), main.data());
    showAndWait();
    QCOMPARE(QApplication::focusWidget(), retour());
}

void TestAbout::keysOnRetour_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("closes");

    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true;
    QTest::newRow("Enter on the keypad")
        << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << true;
    QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << true;
    QTest::newRow("R") << int(Qt::Key_R) << Qt::KeyboardModifiers() << true;
    QTest::newRow("Shift+R") << int(Qt::Key_R) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
    QTest::newRow("Alt+R") << int(Qt::Key_R) << Qt::KeyboardModifiers(Qt::AltModifier) << true;
    QTest::newRow("Ctrl+R") << int(Qt::Key_R) << Qt::KeyboardModifiers(Qt::ControlModifier)
                            << false;
    QTest::newRow("F1") << int(Qt::Key_F1) << Qt::KeyboardModifiers() << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << false;
    QTest::newRow("another letter") << int(Qt::Key_P) << Qt::KeyboardModifiers() << false;
}

void TestAbout::keysOnRetour()
{
    // Catches "&Retour" deaf to Enter, Space or its letter, a letter that needs Alt, or a key
    // that closes the window or opens something when it should do nothing.
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, closes);

    showAndWait();
    QTest::keyClick(m_form->windowHandle(), Qt::Key(key), modifiers);
    if (closes) {
        QTRY_VERIFY(!m_form->isVisible());
    } else {
        QTest::qWait(300); // longer than a button's animated click
        QVERIFY(m_form->isVisible());
        QCOMPARE(QApplication::focusWidget(), retour());
    }
    QCOMPARE(m_handOffs->urls(), QList<QUrl>());
}

void TestAbout::f1IsSwallowedEvenByAProgramWideShortcut()
{
    // Catches F1 in the About window reaching the main window's help, should the main
    // window listen for it program-wide.
    QScopedPointer<QWidget> main(makeMainStandIn());
    QShortcut help(QKeySequence(Qt::Key_F1), main.data());
    help.setContext(Qt::ApplicationShortcut);
    int helps = 0;
    connect(&help, &QShortcut::activated, this, [&helps] { ++helps; });
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.data()));
    showAndWait();
    QTest::keyClick(m_form->windowHandle(), Qt::Key_F1);
    QCOMPARE(helps, 0);
    QVERIFY(m_form->isVisible());
    // The fixture does hear F1 where the About window does not stand in the way.
    main->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), main.data());
    QTest::keyClick(main->windowHandle(), Qt::Key_F1);
    QCOMPARE(helps, 1);
}

void TestAbout::hoverColours_data()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("colours"); // Label2 then Label8, after the path

    using L = QStringList;
    QTest::newRow("nothing hovered yet") << L{u"background"_s} << "lime lime";
    QTest::newRow("author's link turns red") << L{u"Label2"_s} << "red lime";
    QTest::newRow("map's link turns red") << L{u"Label8"_s} << "lime red";
    QTest::newRow("both links can be red") << L{u"Label2"_s, u"Label8"_s} << "red red";
    QTest::newRow("background repaints both lime")
        << L{u"Label2"_s, u"Label8"_s, u"background"_s} << "lime lime";
    QTest::newRow("plain label changes nothing") << L{u"Label2"_s, u"Label7"_s} << "red lime";
    QTest::newRow("other plain label changes nothing") << L{u"Label8"_s, u"Label1"_s} << "lime red";
    QTest::newRow("button changes nothing") << L{u"Label2"_s, u"Button1"_s} << "red lime";
    QTest::newRow("leaving the window changes nothing")
        << L{u"Label8"_s, u"outside"_s} << "lime red";
    QTest::newRow("leaving from the background changes nothing")
        << L{u"Label2"_s, u"Label8"_s, u"background"_s, u"outside"_s} << "lime lime";
    QTest::newRow("coming back over a link")
        << L{u"Label2"_s, u"outside"_s, u"Label8"_s} << "red red";
}

void TestAbout::hoverColours()
{
    // Catches links that do not turn red under the pointer, a background that does not repaint
    // them lime, plain labels or the button that touch the colours, or colours reset when the
    // pointer leaves the window.
    QFETCH(QStringList, path);
    QFETCH(QString, colours);

    showAndWait();
    for (const QString &stop : path)
        pointerTo(stop);
    QCOMPARE(links(), colours);
}

void TestAbout::coloursAndPlaceSurviveHideAndShow()
{
    // Catches a window that is rebuilt or reset when shown again: a link left red must stay red.
    QScopedPointer<QWidget> main(showMainStandIn());
    showAndWait();
    pointerTo(u"Label2"_s);
    QTest::keyClick(m_form->windowHandle(), Qt::Key_Space);
    QVERIFY(!m_form->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), main.data());
    QCOMPARE(links(), u"red lime"_s);
    QCursor::setPos(m_form->screen(), 5, 5);
    QTRY_COMPARE(QCursor::pos(m_form->screen()), QPoint(5, 5));
    showAndWait();
    QCOMPARE(links(), u"red lime"_s);
    QCOMPARE(m_form->mapToGlobal(QPoint(0, 0)), QPoint(245, 146));
}

enum class Gesture {
    LeftClick,
    TwoLeftClicks,
    DoubleClick,
    RightClick,
    MiddleClick,
    LeftReleasedOutside,
    LeftReleasedOnTheOtherLink,
    LeftPressedOnBackgroundReleasedOnLink,
};

void TestAbout::linkClicks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<int>("opens");

    for (const char *link : {"Label2", "Label8"}) {
        auto row = [link](const char *what) -> QTestData & {
            return QTest::addRow("%s %s", link, what);
        };
        const QString l = QLatin1String(link);
        row("left click") << l << Gesture::LeftClick << 1;
        row("two left clicks") << l << Gesture::TwoLeftClicks << 2;
        row("double-click") << l << Gesture::DoubleClick << 1;
        row("right click") << l << Gesture::RightClick << 0;
        row("middle click") << l << Gesture::MiddleClick << 0;
        row("left released outside") << l << Gesture::LeftReleasedOutside << 0;
        row("left released on the other link") << l << Gesture::LeftReleasedOnTheOtherLink << 0;
        row("left pressed elsewhere") << l << Gesture::LeftPressedOnBackgroundReleasedOnLink << 0;
    }
}

void TestAbout::linkClicks()
{
    // Catches a link that opens on the press, on another button, on a release away from it, or
    // twice for a double-click, or that opens the wrong target.
    QFETCH(QString, link);
    QFETCH(Gesture, gesture);
    QFETCH(int, opens);

    showAndWait();
    QWindow *win = m_form->windowHandle();
    const QPoint on = place(link);
    const QPoint other = place(link == u"Label2" ? u"Label8"_s : u"Label2"_s);
    switch (gesture) {
    case Gesture::LeftClick:
        QTest::mouseClick(win, Qt::LeftButton, {}, on);
        break;
    case Gesture::TwoLeftClicks:
        QTest::mouseClick(win, Qt::LeftButton, {}, on);
        QTest::mouseClick(win, Qt::LeftButton, {}, on,
                          QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
        break;
    case Gesture::DoubleClick:
        QTest::mouseDClick(win, Qt::LeftButton, {}, on);
        break;
    case Gesture::RightClick:
        QTest::mouseClick(win, Qt::RightButton, {}, on);
        break;
    case Gesture::MiddleClick:
        QTest::mouseClick(win, Qt::MiddleButton, {}, on);
        break;
    case Gesture::LeftReleasedOutside:
        QTest::mousePress(win, Qt::LeftButton, {}, on);
        QTest::mouseMove(win, place(u"background"_s));
        QTest::mouseRelease(win, Qt::LeftButton, {}, place(u"background"_s));
        break;
    case Gesture::LeftReleasedOnTheOtherLink:
        QTest::mousePress(win, Qt::LeftButton, {}, on);
        QTest::mouseMove(win, other);
        QTest::mouseRelease(win, Qt::LeftButton, {}, other);
        break;
    case Gesture::LeftPressedOnBackgroundReleasedOnLink:
        QTest::mousePress(win, Qt::LeftButton, {}, place(u"background"_s));
        QTest::mouseMove(win, on);
        QTest::mouseRelease(win, Qt::LeftButton, {}, on);
        break;
    }
    const QUrl target = link == u"Label2" ? QUrl(u"mailto:"_s + desktop::authorMail())
                                          : QUrl(desktop::mapHomeAddress());
    QCOMPARE(m_handOffs->urls(), QList<QUrl>(opens, target));
    QVERIFY(m_form->isVisible());
}

void TestAbout::retourGivesTheFocusBackToTheMainWindow_data()
{
    QTest::addColumn<bool>("mainIsParent");
    QTest::newRow("About window without parent") << false;
    QTest::newRow("About window owned by the main window") << true;
}

void TestAbout::retourGivesTheFocusBackToTheMainWindow()
{
    // Catches "&Retour" that leaves no window active, so that the main window's activation
    // handler does not run, or that destroys the About window instead of hiding it.
    QFETCH(bool, mainIsParent);
    QScopedPointer<QWidget> main(makeMainStandIn());
    if (mainIsParent) {
        delete m_form;
        m_form = makeAbout(main.data());
    }
    main->show();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main.data()));
    QPointer<TForm2> form = m_form;
    showAndWait();
    QCOMPARE(QApplication::activeWindow(), m_form.data());

    EventCounter activations(main.data(), QEvent::WindowActivate);
    QTest::mouseClick(m_form->windowHandle(), Qt::LeftButton, {}, place(u"Button1"_s));
    QTRY_COMPARE(QApplication::activeWindow(), main.data());
    QCOMPARE(activations.count, 1);
    QVERIFY(form);
    QVERIFY(!form->isVisible());
}

void TestAbout::closingTheMainWindowEndsTheProgramWhileAboutIsShown()
{
    // Catches an About window that keeps the event loop running after the main window closed.
    QScopedPointer<QWidget> main(makeMainStandIn());
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.data()));
    showAndWait();
    bool timedOut = false;
    QTimer::singleShot(0, main.data(), [&main] { main->close(); });
    QTimer::singleShot(5000, qApp, [&timedOut] {
        timedOut = true;
        QCoreApplication::quit();
    });
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    QCoreApplication::exec();
    QVERIFY2(!timedOut, "the program went on with only the About window shown");
}

void TestAbout::helpFileIsBesideTheProgramInUtf8_data()
{
    QTest::addColumn<QString>("text");
    // What the player reads on the window, as the help names it.
    for (const char *text :
         {"Commencer", "Recommencer", "Je passe", "Voir", "Fermer", "à propos...", "Retour", "Aide",
          "Où est Lyon ?", "Le jeu est terminé.", "Fin",
          "Nombre d'erreurs :", "Nombre de bonnes réponses :", "essai n°", "bonne réponse",
          "réponse donnée par l'ordinateur"})
        QTest::newRow(text) << QString::fromUtf8(text);
    // The keys.
    for (const char *key : {"F1", "Tab", "Maj+Tab", "Alt", "Entrée", "Espace", "flèches",
                            "touche Menu", "C, P, V ou F"})
        QTest::newRow(key) << QString::fromUtf8(key);
}

void TestAbout::helpFileIsBesideTheProgramInUtf8()
{
    // Catches a build that does not put the help where the program looks for it, a help file
    // saved in another encoding, or one that names a button or a key the program does not show.
    QFETCH(QString, text);
    QFile help(QStringLiteral(ORMALI_BUILT_HELP_FILE));
    QVERIFY2(help.open(QIODevice::ReadOnly), qPrintable(help.fileName()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString contents = utf8(help.readAll());
    QVERIFY2(!utf8.hasError(), "the help file is not UTF-8");
    QVERIFY(contents.contains(text));
}

void TestAbout::noOpenerOrMissingHelpShowsNothingAndChangesNothing()
{
    // Catches a hand-off that reports a failure in a window, blocks, or changes the About
    // window, when the desktop has no opener and the help file does not exist.
    m_handOffs.reset();
    desktop::launchThroughXdgOpen(); // the real desktop, as at start
    NoOpenerGuard noOpener;
    QTemporaryDir noHelpHere;
    QVERIFY(noOpener.isValid() && noHelpHere.isValid());
    CurrentFolderGuard folder;
    QVERIFY(folder.set(noHelpHere.path()));

    showAndWait();
    const auto windowsBefore = QGuiApplication::topLevelWindows();
    QDesktopServices::openUrl(desktop::helpFile());
    QTest::mouseClick(m_form->windowHandle(), Qt::LeftButton, {}, place(u"Label2"_s));
    QTest::mouseClick(m_form->windowHandle(), Qt::LeftButton, {}, place(u"Label8"_s));
    QTest::qWait(300);

    QCOMPARE(QGuiApplication::topLevelWindows(), windowsBefore);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(m_form->isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), retour());
    QCOMPARE(m_form->mapToGlobal(QPoint(0, 0)), QPoint(245, 146));
    QCOMPARE(links(), u"red red"_s); // the pointer went over both links to click them
}

void TestAbout::desktopOpenerGetsTheTargetAsOneArgument_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("help file in a directory with blanks and shell signs") << "help";
    QTest::newRow("author's mail") << "Label2";
    QTest::newRow("map's home page") << "Label8";
}

void TestAbout::desktopOpenerGetsTheTargetAsOneArgument()
{
    // Catches a target split into several arguments or read by a shell on its way to the
    // desktop's opener, a help file not looked for in the current directory, or a link that
    // reaches the opener with another address.
    QFETCH(QString, what);
    m_handOffs.reset();
    desktop::launchThroughXdgOpen(); // the real desktop, as at start

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString log = work.filePath(u"args"_s);
    EnvironmentGuard path("PATH"), openerLog("ORMALI_OPENER_LOG");
    path.set(m_openerBin.path().toLocal8Bit() + ':' + path.before());
    openerLog.set(log.toLocal8Bit());

    const QString odd = work.filePath(u"Mes cartes; $(touch pris) 'x'"_s);
    QVERIFY(QDir().mkpath(odd));
    CurrentFolderGuard folder;
    QVERIFY(folder.set(odd));

    QString expected;
    if (what == u"help") {
        QDesktopServices::openUrl(desktop::helpFile());
        expected = QDir(odd).absoluteFilePath(u"Ormali.txt"_s);
    } else {
        showAndWait();
        QTest::mouseClick(m_form->windowHandle(), Qt::LeftButton, {}, place(what));
        expected =
            what == u"Label2" ? u"mailto:"_s + desktop::authorMail() : desktop::mapHomeAddress();
    }
    QTRY_VERIFY(QFile::exists(log));

    QFile args(log);
    QVERIFY(args.open(QIODevice::ReadOnly));
    QList<QByteArray> argv = args.readAll().split('\0');
    argv.removeLast(); // after the last terminator
    QCOMPARE(argv.size(), 1);
    const QUrl got(QString::fromUtf8(argv.first()));
    if (what == u"help")
        QCOMPARE(got.toLocalFile(), expected);
    else
        QCOMPARE(got, QUrl(expected));
    QVERIFY2(!QFile::exists(QDir(odd).filePath(u"pris"_s)), "a shell ran the target");
    QVERIFY2(!QFile::exists(QDir(folder.before()).filePath(u"pris"_s)), "a shell ran the target");
}

int main(int argc, char **argv)
{
    return execOnPrivateDisplay<TestAbout>(argc, argv);
}
#include "tst_about.moc"
