#pragma once

// The model and aspect-ratio choices every prompt dialog of the window offers.

#include "ai_model_info.h"
#include "dialog_edit_prompt.h"

#include <QList>
#include <QMap>
#include <QString>

namespace vireo {

struct prompt_dialog_options
{
    QList<DialogEditPrompt::ModelOption> models;       // by name, case-insensitively
    QList<DialogEditPrompt::AspectRatioOption> ratios; // first seen first, each once
};

// enabled: the switched-on models by id.
prompt_dialog_options prompt_dialog_options_for(QMap<QString, tl::api_proxy::ai_model_info> const& enabled);

} // namespace vireo
