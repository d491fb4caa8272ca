// The floor of the start-up benchmark: the least a Qt Widgets program does to show what Ormali
// shows first, one frameless 616 x 561 window with the same map picture and one line of text.
// Whatever Ormali costs beyond this is its own.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(616, 561);
    window.move(100, 5);

    auto *map = new QLabel(&window);
    map->setPixmap(QPixmap(QStringLiteral(":/assets/map.png")));
    map->setGeometry(0, -1, 616, 562);

    auto *text = new QLabel(QStringLiteral("Où est Lyon ?"), &window);
    text->move(4, 342);

    window.show();
    return app.exec();
}
