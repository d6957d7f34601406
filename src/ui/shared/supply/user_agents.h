#pragma once

// The request headers sent with cover and picture downloads: one of five
// desktop browser user agents, drawn afresh (uniformly) on every call.

#include <QMap>
#include <QString>
#include <QStringList>

const QStringList& userAgents();
QMap<QString, QString> headers();
