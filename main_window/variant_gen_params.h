#pragma once

// Small rules of the prompt tabs: which model and ratio a tab selects in the
// header, the validation text naming tabs, and whether the annotation layer
// holds anything.

#include "ai_model_info.h"

#include <QImage>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

namespace vireo {

// What selecting a tab changes in the header.
struct gen_params_change
{
    QString model_id;   // set when the model changes
    QString model_name; // the catalogue's name of model_id
    bool ratio = false; // the ratio changes to ratio_w:ratio_h
    int ratio_w = 0;
    int ratio_h = 0;

    bool changes_model() const { return !model_id.isEmpty(); }
};

// The model by id when the catalogue holds it, else the first catalogue model
// (in id order) of that name; the ratio when both parts are at least 1. Only
// what differs from the current values is set.
gen_params_change decide_gen_params(QMap<QString, tl::api_proxy::ai_model_info> const& models,
                                    QString const& current_model_id, QPair<int, int> current_ratio,
                                    QString const& model_id, QString const& model_name, int ratio_w, int ratio_h);

// single when at most one tab is enabled, else multiple with %1 the names
// joined by ", ".
QString format_tab_validation_message(int enabled_count, QStringList const& tab_names, QString const& single,
                                      QString const& multiple);

// Whether every 32-bit word of the pixel data equals the first pixel; a null
// image counts as uniform.
bool image_is_uniform(QImage const& image);

} // namespace vireo
