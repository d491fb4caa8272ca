// The monkey: random sequences of input through Ormali's real windows, with the rules' invariants
// checked after every event, and the shortest failing sequence found again when one breaks.
//
// An Event is one thing a user does: a mouse press, release, click, double-click or drag with
// any button, a key with or without modifiers, or moving the focus to one of the windows or away
// from the program. Events are made from a seed by generate() and written one a line by
// toText(), which fromText() reads back, so a failure can be replayed from its seed or from its
// printed list. Where an event aims at "the asked city" or "the menu's item", the point is
// found when the event is played, so that a shortened list still aims where the long one did.
//
// A Program is one run of Ormali: its main window and About window as main.cpp makes them, the
// quiz order drawn from a clock that counts restarts, and the desktop hand-offs recorded
// instead of opened. A Monkey plays events on a Program and checks it after each with
// Checker; when the main window is closed (the program ends), the next event meets a new
// Program.
#pragma once

#include "handoffrecorder.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QWindow;
class TForm1;
class TForm2;

namespace monkey {

struct Event
{
    enum Kind : std::uint8_t { Press, Release, Click, DoubleClick, Drag, Key, Activate };
    enum Where : std::uint8_t {
        Main,      // the main window (mouse: at pos in its coordinates)
        About,     // the About window, when it is shown; else the main window
        Elsewhere, // Activate only: another program takes the focus
    };
    enum Aim : std::uint8_t {
        AtPoint,    // pos as given
        AtAsked,    // pos is an offset in the box of the asked city's dot
        AtMenuItem, // the item of the open context menu; pos when no menu is open
    };

    Kind kind = Click;
    Where where = Main;
    Aim aim = AtPoint;
    Qt::MouseButton button = Qt::LeftButton;
    QPoint pos;
    int key = 0;
    Qt::KeyboardModifiers modifiers;

    bool operator==(const Event &) const = default;
};

QString toText(const Event &event);
std::optional<Event> fromText(const QString &line);

// count events made from seed alone.
QList<Event> generate(std::uint64_t seed, int count);

// One run of the program.
class Program
{
public:
    Program();
    ~Program();

    TForm1 *form() const { return m_form.get(); }
    TForm2 *about() const { return m_about.get(); }
    const QList<QUrl> &opened() const { return m_handOffs.urls(); }
    int restarts() const { return m_restarts; } // times the quiz drew an order
    QWindow *elsewhere() const { return m_elsewhere.get(); }

private:
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<TForm2> m_about;
    std::unique_ptr<QWindow> m_elsewhere;
    HandOffRecorder m_handOffs; // what the windows handed to the desktop
    int m_restarts = 0;
};

// The invariants of the rules, read off the windows and the quiz state, each held by a function
// of its own named for it (limeAndRedDotsMatchTheCounts...). Each failure names its invariant
// first ("lime dots: ..."), so that a shortened list can be told to fail the same way.
class Checker
{
public:
    explicit Checker(const Program &program);

    // Everything that must hold after any event.
    QStringList check(const Program &program) const;

    // What must hold between two consecutive checks, given the event played in between;
    // remembers the state for the next call.
    QStringList checkStep(const Program &program, const Event &event, bool focusWasAbout);

private:
    struct Snapshot
    {
        int restarts = 0;
        int rang = 0;
        int erreurs = 0;
        int reussis = 0;
        int essais = 0;
        int opened = 0;
        QString colours; // one character per city
    };
    Snapshot snapshot(const Program &program) const;

    Snapshot m_last;
    QUrl m_helpFile;
    QStringList m_aboutTexts; // the About window's texts, which never change
};

struct Failure
{
    int index = -1; // of the event after which the check failed
    QString message;
    QString invariant() const { return message.section(QLatin1Char(':'), 0, 0); }
};

class Monkey
{
public:
    Monkey();
    ~Monkey();

    // Plays events from a new program on, checking after each; stops at the first failure.
    // progress, when set, runs after every event with its index.
    std::optional<Failure> run(const QList<Event> &events,
                               const std::function<void(int)> &progress = {});

    // For the tests of the monkey itself: runs after each event, before the checks.
    std::function<void(Program &)> afterEvent;

    // What the last run went through: programs started (the main window was closed in
    // between), games started, and games played to their end.
    int programs() const { return m_programs; }
    int games() const { return m_games; }
    int gamesEnded() const { return m_ended; }

    // Removes events from a failing list as long as it still fails the same invariant; gives
    // up shortening after budgetMs. Returns the shortest list found and its failure.
    std::pair<QList<Event>, Failure> shrink(QList<Event> events, const Failure &failure,
                                            int budgetMs = 60000);

private:
    void play(Program &program, const Event &event);
    void mouse(QWindow *window, QPoint pos, Qt::MouseButtons buttons, Qt::MouseButton button,
               int type, Qt::KeyboardModifiers modifiers);
    QPoint resolve(Program &program, const Event &event, QWindow *window) const;

    Qt::MouseButtons m_held;
    QPointer<QWindow> m_grab; // the window that got the press of the buttons held
    QPoint m_pointer;         // in the coordinates of the window last used
    int m_time = 0;           // timestamp of the input, in milliseconds
    int m_programs = 0;
    int m_games = 0;
    int m_ended = 0;
    int m_pixmapCacheLimit; // of the process, given back when the monkey is done
};

// Peak resident memory of this process so far, in KiB (VmHWM).
long peakRssKiB();

// The heap this process has allocated and not freed, in KiB: what the program and Qt hold,
// without the allocator's free lists or, under the address sanitizer, its quarantine.
long heapInUseKiB();

} // namespace monkey
