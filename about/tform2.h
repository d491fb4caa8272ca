// TForm2: the About window, with the credits of the program and of its map.
//
// It is made hidden at start-up, after the main window, and lives until the program ends:
// "&Retour" only hides it. The main window shows it with showAbout().
#pragma once

#include <QWidget>

class TForm2 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm2(QWidget *parent = nullptr);

    // Shows the window at its place, brings it to the front and makes it the active window;
    // when it is already shown, only the last two.
    void showAbout();
};
