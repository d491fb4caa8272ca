// WindowFixture: the main window (with its About window) shown and active, the quiz order fixed
// by a known clock, the desktop hand-offs recorded instead of opened, and a control named
// wrongly by the program fatal in every build (WindowBoard::setFaultsFatal).
//
// Input goes through the window handle at window coordinates, as the window system would send
// it, so the window's own hit-testing decides which control a click reaches.
#pragma once

#include "appearance.h"
#include "catalogue.h"
#include "controls.h"
#include "handoffrecorder.h"
#include "handoffs.h"
#include "layout.h"
#include "probes.h"
#include "tform1.h"
#include "tform2.h"
#include "windowboard.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <memory>

struct WindowFixture
{
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>();
    std::unique_ptr<TForm2> about = std::make_unique<TForm2>();
    HandOffRecorder handOffs;
    const QList<QUrl> &opened = handOffs.urls(); // what the windows handed to the desktop
    std::uint32_t now = 1234;

    WindowFixture()
    {
        WindowBoard::setFaultsFatal(true);
        form->setAboutWindow(about.get());
        form->game().setClock([this] { return now; });
        form->show();
        form->activateWindow();
    }
    ~WindowFixture()
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    bool ready() { return QTest::qWaitForWindowActive(form.get()); }

    ormali::Game &game() { return form->game(); }
    QWindow *window() { return form->windowHandle(); }

    template <typename T = QWidget> T *control(const QString &name) const
    {
        return ormali::testing::control<T>(form.get(), name);
    }
    CircleShape *dot(int k) const { return ormali::testing::dot(form.get(), k); }
    TextLabel *label(const QString &name) const { return control<TextLabel>(name); }
    QPushButton *button(const QString &name) const { return control<QPushButton>(name); }

    // A point of the box of city k's dot, from its top-left corner (the circle's centre by
    // default).
    QPoint inDot(int k, QPoint offset = {4, 8}) const { return ormali::testing::inDot(k, offset); }
    QPoint centreOf(const QString &name) const { return control(name)->geometry().center(); }

    void click(QPoint pos, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(window(), button, {}, pos);
    }
    void press(QPoint pos, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(window(), button, {}, pos);
    }
    void release(QPoint pos, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(window(), button, {}, pos);
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(window(), key, modifiers);
    }

    // Presses "&Commencer" (or "Re&commencer") with the mouse.
    void start() { click(centreOf(QStringLiteral("re_commencer"))); }

    int asked() { return game().ordre[std::size_t(game().rang)]; }

    // Makes the given cities the ones asked now and next, by swapping ranks of the order not
    // yet reached; the order stays a permutation.
    void ask(QList<int> cities)
    {
        auto &ordre = game().ordre;
        std::size_t rank = std::size_t(game().rang);
        for (int k : cities) {
            for (std::size_t r = rank; r < ordre.size(); ++r) {
                if (ordre[r] == k) {
                    std::swap(ordre[r], ordre[rank]);
                    break;
                }
            }
            ++rank;
        }
        game().Pays_Suivant();
    }

    // One character per city: 'b' blue, 'g' lime, 'r' red (boardcode.h).
    QString dots() const { return ormali::testing::dots(form.get()); }
    // One character per city: '1' when its name label is shown.
    QString names() const { return ormali::testing::names(form.get()); }
    QString text(const QString &name) const { return ormali::testing::text(form.get(), name); }
    QString focusName() const
    {
        QWidget *f = form->focusWidget();
        return f ? f->objectName() : QString();
    }
};
