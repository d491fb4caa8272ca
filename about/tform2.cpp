#include "tform2.h"

TForm2::TForm2(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Auteur"));
    setFixedSize(369, 244);
    move(245, 146);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0, 0, 128));
    setPalette(p);
    setAutoFillBackground(true);
}

void TForm2::showAbout()
{
    show();
    raise();
    activateWindow();
}
