#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

// Every administration page asks, when it opens, whether the signed-in person is an active
// administrator (a page can be pushed without passing the dashboard). True lets the page load;
// false closes it (when it still exists) and says so in the log and to the person.
QCoro::Task<bool> admitAdministrator(QPointer<QObject> page, QString pageName);

// Closes the administration page of a person who is no administrator (any more), telling them why:
// the page that holds from and every page above it, or the top page when from is null.
void closeWithoutAdminRights(QObject *from = nullptr);
