/*
 * Lists the assistant's models by name, finds the default id in the catalogue and picks the
 * starting model.
 */
#include "prompt_assistant_models.h"

#include "model_catalogue.h"

#include <QCollator>

#include <algorithm>

namespace vireo {

QList<QPair<QString, QString>> assistant_text_models(QMap<QString, tl::api_proxy::ai_model_info> const& models)
{
    QList<QPair<QString, QString>> pairs;
    for (auto it = models.cbegin(); it != models.cend(); ++it)
        pairs.append({it.key(), it->name});
    // The collator compares names by the rules of the locale rather than by character codes; equal
    // names keep the map's id order.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(pairs.begin(), pairs.end(),
                     [&](auto const& a, auto const& b) { return collator.compare(a.second, b.second) < 0; });
    return pairs;
}

QString assistant_first_model(QStringList const& ids, std::optional<QString> const& saved, QString const& default_id)
{
    if (ids.isEmpty())
        return QString();
    if (saved && ids.contains(*saved))
        return *saved;
    // With ids a and b and default b, no saved choice gives b, but a saved c that is gone gives a.
    if (!saved && ids.contains(default_id))
        return default_id;
    return ids.first();
}

QString assistant_default_model_id()
{
    for (tl::api_proxy::catalogue_entry const& entry : tl::api_proxy::model_catalogue())
        if (entry.info.name == QLatin1String("Chat GPT 4.1"))
            return entry.id;
    return QString();
}

} // namespace vireo
