#pragma once

#include "ai_model_info.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace vireo {

// The text models offered to the prompt assistant as (id, display name),
// ordered by name without regard to case.
QList<QPair<QString, QString>> assistant_text_models(QMap<QString, tl::api_proxy::ai_model_info> const& models);

// The model the assistant starts on: the stored one while it is still
// offered; after a stored one that is gone, the first; without any stored
// choice, default_id when offered, else the first. Empty for no ids.
QString assistant_first_model(QStringList const& ids, std::optional<QString> const& saved, QString const& default_id);

// The id of the catalogue's default assistant model ("Chat GPT 4.1").
QString assistant_default_model_id();

} // namespace vireo
