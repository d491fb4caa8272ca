// The Announcer: after each action of the player, one phrase of what a sighted player reads
// then, handed to the screen reader to speak (controls.h tells how the controls keep what each
// says of itself current). It says nothing, and makes nothing, while no
// screen reader listens (screenreader.h).
#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class QWidget;

namespace ormali::accessibility {

// The Announcer: the game's progress, spoken as a sighted player reads it.
//
// The rules' board tells it each change it makes to the labels; once the action
// under way is over (the event being handled, so that the phrase holds the action's last
// change: a restart while a phrase is due says the new question), it says in one phrase, in
// this order:
//  - what asks: the question ("Où est Lyon ?", at the end "Le jeu est terminé."), or, while
//    the question is hidden (the reveal walk of "&Voir"), the yellow box ("Lyon ?", "Fin");
//    both name only the city asked, never where it lies;
//  - the counters whose text changed in the action, as their captions read them ("Nombre
//    d'erreurs : 1", then "Nombre de bonnes réponses : 1");
//  - the attempt line, when it changed ("essai n°1").
// sayAgain() says all of what shows, for the return to the window from the About window.
//
// The phrase is sent to a screen reader as an announcement, and kept as the name of a status
// bar, so that the screen reader's command to read the status bar says the last phrase again.
// The status bar is made at the first phrase, so a program that never meets a screen reader
// never has it; it lies outside the window, so that a review of the screen leaves it out.
class Announcer : public QObject
{
    Q_OBJECT

public:
    // window: the main window, with the labels "question", "pays_a_voir", "messageerreur",
    // "Nbrerreur", "messagereussi", "nbrreussi" and "essai"; the announcer's parent.
    explicit Announcer(QWidget *window);

    // The board changed the text of label, or showed or hid control. Each costs a comparison
    // when no screen reader listens.
    void textChanged(const QWidget *label);
    void visibilityChanged(const QWidget *control);

    // Says all of what shows once the action under way is over: what asks, both counters and
    // the attempt line (unless it has no number yet); nothing before the first game.
    void sayAgain();

private:
    void schedule();
    void say();
    QString phrase() const;
    // The label of that name, when it shows; nullptr otherwise.
    const QWidget *shown(const QString &name) const;

    QWidget *m_window;
    bool m_due = false;       // a phrase is to be said once the action is over
    bool m_whole = false;     // all of what shows, not only what changed
    QSet<QString> m_changed;  // the labels whose text changed since the last phrase, by name
    QWidget *m_bar = nullptr; // the status bar "announcements"
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    QWidget *m_voices[2] = {nullptr, nullptr}; // the notifications, in the status bar
    int m_next = 0;
#endif
};

} // namespace ormali::accessibility
