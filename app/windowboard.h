// WindowBoard: the quiz rules' board operations carried out on the main window's controls.
//
// Controls are found by name among the window's children, letters compared without regard to
// case, exactly as the rules name them ("sp17", "lp17", "question", "boutonPasse"...). A name
// that no control has is a fault in the caller: it is reported with qWarning and ignored.
#pragma once

#include "board.h"

#include <QHash>
#include <QString>

class QWidget;

class WindowBoard : public ormali::Board
{
public:
    // Indexes the named children of window as they are now; window must outlive the board.
    explicit WindowBoard(QWidget *window);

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

    // The control of that name, or nullptr.
    QWidget *control(std::string_view name) const;

private:
    QWidget *m_window;
    QHash<QString, QWidget *> m_controls; // by name in lower case
};
