// WindowBoard: the quiz rules' board operations carried out on the main window's controls, each
// change of a label's text or visibility told to the window's Announcer (announcer.h).
//
// Controls are found by name among the window's children, letters compared without regard to
// case, exactly as the rules name them ("sp17", "lp17", "question", "boutonPasse"...).
//
// A name that no control has, a dot operation on a control that is no dot, or a text asked of a
// control without one is a fault in the program: the rules name every control they act on. Where
// faults are fatal (setFaultsFatal: debug builds, and the tests in every build) the program stops
// at once with the name (qFatal). A release build says so on stderr (qCritical) and goes on as if
// nothing were asked: a dot's colour reads blue, a text reads empty, a change does nothing; a
// player then sees at worst a control that does not change, where stopping would end the game.
#pragma once

#include "board.h"

#include <QHash>
#include <QString>

class CircleShape;
class QWidget;
namespace ormali::accessibility {
class Announcer;
}

class WindowBoard : public ormali::Board
{
public:
    // Indexes the named children of window as they are now; window and announcer must outlive
    // the board.
    WindowBoard(QWidget *window, ormali::accessibility::Announcer &announcer);

    void setDotColour(std::string_view dot, ormali::Colour colour) override;
    ormali::Colour dotColour(std::string_view dot) const override;
    void setDotEnabled(std::string_view dot, bool enabled) override;
    void setNameVisible(std::string_view label, bool visible) override;
    void setText(std::string_view control, std::string_view text) override;
    std::string text(std::string_view control) const override;
    void setVisible(std::string_view control, bool visible) override;
    // Disabling the button that has the focus gives the focus to the window itself, not to the
    // next button as Qt would.
    void setEnabled(std::string_view button, bool enabled) override;

    // The control of that name; nullptr, after the fault is told, for a name of no control.
    QWidget *control(std::string_view name) const;

    // Whether a fault stops the program; by default in debug builds only. For tests, which
    // stop at a fault in release builds too.
    static void setFaultsFatal(bool fatal);

private:
    // The dot of that name; nullptr, after the fault is told, for any other name.
    CircleShape *dot(std::string_view name) const;

    QWidget *m_window;
    ormali::accessibility::Announcer &m_announcer;
    QHash<QString, QWidget *> m_controls; // by name in lower case
};
