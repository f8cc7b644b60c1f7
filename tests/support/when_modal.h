#pragma once
// Acting on a real modal Qt window from inside the loop that runs it: the
// test arranges the action before the call that opens the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

// Runs `act` on the modal window of type T once it is up: the event loop of
// whatever runs modally asks again until then, while `context` lives.
// `required`: finding none is a failure.
template <class T, class F>
void whenModal(QObject* context, F act, bool required = true, int tries = 1000) {
    QTimer::singleShot(0, context, [=] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) act(w);
        else if (tries > 0) whenModal<T>(context, act, required, tries - 1);
        else if (required) ADD_FAILURE() << "no modal " << T::staticMetaObject.className();
    });
}
