#pragma once

#include <QString>
#include <QStringList>

class QFontMetrics;

// A model's name as a drop-down of fixed width shows it. Many names share
// their first words (a family: "GPT Image", "Nano Banana") and differ only in
// version, class and size after them, so when the whole name does not fit the
// family gives way first: elided, then left out; only then are the class
// words between version and size shortened. names are the names offered
// beside this one; the family is what every name that begins with the same
// word begins with.
QString model_caption(QString const& name, QStringList const& names, QFontMetrics const& metrics, int room);
