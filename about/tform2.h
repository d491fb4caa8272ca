// TForm2: the About window, with the credits of the program and of its map.
//
// It is made hidden at start-up, after the main window, and lives until the program ends:
// "&Retour" only hides it, and it keeps its state while hidden (a link left red stays red).
// The main window shows it with showAbout(), from "à propos..." or its logo; there is only
// ever that one, and the main window puts it in its place. Its two underlined credits are links:
// the author's credit line writes a mail to the author, the map's credit opens the home page of
// the map's data, both through ormali::desktop. Hovering a link paints it red; hovering the
// window's own background paints both lime again. It never keeps the program running: closing the
// main window ends the program even while this window is shown.
#pragma once

#include "pressable.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

class TForm2 : public QWidget, public ClickActions
{
    Q_OBJECT

public:
    // A frameless top-level window, hidden; parent, when given, is the window that "&Retour"
    // gives the focus back to.
    explicit TForm2(QWidget *parent = nullptr);

    // Shows the window at its place, brings it to the front and makes it the active window
    // with the focus on "&Retour"; when it is already shown, only the last two. Without a
    // parent, "&Retour" gives the focus back to the window that was active at this call.
    void showAbout();

    // Event handlers, named after their control and event.
    void Button1Click();    // "&Retour": hides the window and activates the main window
    void Label2Click();     // mails the author
    void Label8Click();     // opens the home page of the map's data
    void Label2MouseMove(); // the author's link turns red
    void Label8MouseMove(); // the map's link turns red
    void FormMouseMove();   // both links turn lime

    // The links' clicks: Label2Click and Label8Click.
    std::function<void()> clickAction(const QWidget *control) override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void setTextColour(QLabel *label, const QColor &colour);
    // R, Shift+R or Alt+R, as the Latin letter of the key (keys::keyLetter).
    static bool isRetourLetter(const QKeyEvent *event);

    // The controls, under the names the program knows them by.
    QLabel *Label7;
    QLabel *Label2;
    QLabel *Label1;
    QLabel *Label8;
    QPushButton *Button1;

    // The link on which the left button went down, until it comes up; a click counts only
    // when it comes up inside that same link.
    QLabel *m_pressedLink = nullptr;
    // Where "&Retour" sends the focus when the window has no parent.
    QPointer<QWidget> m_returnTo;
};
