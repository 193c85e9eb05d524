/*
 * Collects the names and the distinct aspect ratios of the enabled models in one pass over the
 * map, then sorts the models.
 */
#include "prompt_dialog_options.h"

#include <QSet>

#include <algorithm>

namespace vireo {

prompt_dialog_options prompt_dialog_options_for(QMap<QString, tl::api_proxy::ai_model_info> const& enabled)
{
    prompt_dialog_options options;
    QSet<QString> ratios_seen;
    for (auto it = enabled.cbegin(); it != enabled.cend(); ++it) {
        options.models.append({it.key(), it.value().name});
        for (tl::api_proxy::aspect_ratio const& ratio : it.value().aspect_ratios) {
            QString const text = QStringLiteral("%1:%2").arg(ratio.first).arg(ratio.second);
            // Ratios are compared as text, so 1:1 and 2:2 are both kept. A ratio with a side of
            // zero or less is left out.
            if (ratio.first <= 0 || ratio.second <= 0 || ratios_seen.contains(text))
                continue;
            ratios_seen.insert(text);
            options.ratios.append({ratio.first, ratio.second});
        }
    }
    // The map delivers ids in ascending order, which the stable sort keeps among equal names.
    std::stable_sort(options.models.begin(), options.models.end(),
                     [](DialogEditPrompt::ModelOption const& a, DialogEditPrompt::ModelOption const& b) {
                         return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
                     });
    return options;
}

} // namespace vireo
