#pragma once

// The rules behind the header's model and ratio drop-downs, kept apart from
// the window so they can be checked without one.

#include "ai_model_info.h"

#include <QMap>
#include <QSet>
#include <QStringList>

class QSettings;

namespace vireo {

using model_map = QMap<QString, tl::api_proxy::ai_model_info>;

// The "bfl" models that were offered before the seen list existed: settings
// from those versions must not have them switched off as new.
QStringList const& models_offered_before_seen_list();

struct model_switches
{
    QStringList seen;       // every id offered so far, in the order first offered
    QSet<QString> disabled; // catalogue ids switched off
};

// New "bfl" models start switched off; every other new model starts on.
// disabled_key_present tells settings of older versions (a disabled list but
// no seen list) from a first start.
model_switches decide_model_switches(model_map const& models, QStringList seen, QStringList const& disabled,
                                     bool disabled_key_present);

// Reads "ai_model_ids_seen" and "ai_models_disabled", decides, writes both back
// and returns the switched-off ids.
QSet<QString> update_model_switches(QSettings& settings, model_map const& models);

model_map enabled_models(model_map const& models, QSet<QString> const& disabled);

// Ids ordered by display name, ignoring case.
QStringList ids_by_name(model_map const& models);

// The model to make current: preferred when it is in the catalogue and
// switched on, else the switched-on model with the smallest id. A switched-off
// model is never chosen; empty when nothing is switched on.
QString choose_model(model_map const& models, QSet<QString> const& disabled, QString const& preferred);

// The ratio of the list to select for the current one: the current ratio when
// the list holds it, else the first of the closest. A current ratio without
// both sides positive compares closer to nothing and is kept.
tl::api_proxy::aspect_ratio closest_ratio(QVector<tl::api_proxy::aspect_ratio> const& ratios,
                                          tl::api_proxy::aspect_ratio current);

} // namespace vireo
