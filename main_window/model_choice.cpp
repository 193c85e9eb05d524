/*
 * Keeps the stored record of seen and switched-off model ids in step with the catalogue, then
 * filters, orders and picks models by it. update_model_switches does the settings traffic and
 * leaves the decision to decide_model_switches, which works on plain values. The set it returns is
 * what enabled_models and choose_model take as disabled. closest_ratio stands apart and compares
 * ratios by their quotient.
 */
#include "model_choice.h"

#include "settings_keys.h"

#include <QSettings>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vireo {

QStringList const& models_offered_before_seen_list()
{
    static QStringList const ids{
        QStringLiteral("8cee25fd3b05fd2e84fdeda1cee27f208393ec4d"), // FLUX.1 Kontext
        QStringLiteral("5c6918da55146ccb7820b4e452d2bd5a4dea7df2"), // FLUX.2 Flex 2K
        QStringLiteral("8cecb081e47ca7b3d12a714bce5a3e0ebf1b71a4"), // FLUX.2 Pro 1K
        QStringLiteral("62f437d1f2faa43194d67880e04321ea35210d43"), // FLUX.2 Pro 2K
    };
    return ids;
}

model_switches decide_model_switches(model_map const& models, QStringList seen, QStringList const& disabled,
                                     bool disabled_key_present)
{
    if (disabled_key_present && seen.isEmpty())
        seen = models_offered_before_seen_list();
    model_switches result;
    // Only catalogue ids can reach result.disabled, while seen also keeps ids that have left the
    // catalogue, so a model that comes back is not taken for new.
    for (auto it = models.cbegin(); it != models.cend(); ++it) {
        bool const was_seen = seen.contains(it.key());
        if (!was_seen)
            seen.append(it.key());
        if (disabled.contains(it.key()) || (!was_seen && it->vendor == QLatin1String("bfl")))
            result.disabled.insert(it.key());
    }
    result.seen = seen;
    return result;
}

QSet<QString> update_model_switches(QSettings& settings, model_map const& models)
{
    QStringList const seen = settings.value(settings::ai_model_ids_seen.name).toStringList();
    QStringList const disabled = settings.value(settings::ai_models_disabled.name).toStringList();
    // The disabled key must be looked up before the writes below, because they create it.
    model_switches const switches =
        decide_model_switches(models, seen, disabled, settings.contains(settings::ai_models_disabled.name));
    settings.setValue(settings::ai_model_ids_seen.name, switches.seen);
    settings.setValue(settings::ai_models_disabled.name, QStringList(switches.disabled.begin(), switches.disabled.end()));
    return switches.disabled;
}

model_map enabled_models(model_map const& models, QSet<QString> const& disabled)
{
    model_map result;
    for (auto it = models.cbegin(); it != models.cend(); ++it)
        if (!disabled.contains(it.key()))
            result.insert(it.key(), it.value());
    return result;
}

QStringList ids_by_name(model_map const& models)
{
    QStringList ids = models.keys();
    // keys() comes in ascending id order and the sort is stable, so models with equal names stay
    // ordered by id.
    std::stable_sort(ids.begin(), ids.end(), [&models](QString const& a, QString const& b) {
        return models[a].name.compare(models[b].name, Qt::CaseInsensitive) < 0;
    });
    return ids;
}

QString choose_model(model_map const& models, QSet<QString> const& disabled, QString const& preferred)
{
    if (models.contains(preferred) && !disabled.contains(preferred))
        return preferred;
    for (auto it = models.cbegin(); it != models.cend(); ++it)
        if (!disabled.contains(it.key()))
            return it.key();
    return {};
}

tl::api_proxy::aspect_ratio closest_ratio(QVector<tl::api_proxy::aspect_ratio> const& ratios,
                                          tl::api_proxy::aspect_ratio current)
{
    // For 16:9 the target is about 1.78; among 1:1, 4:3 and 3:2 the differences are about 0.78,
    // 0.44 and 0.28, so 3:2 wins.
    float const target = float(current.first) / float(current.second);
    tl::api_proxy::aspect_ratio best = current;
    float best_difference = std::numeric_limits<float>::infinity();
    bool exact = false;
    for (auto const& ratio : ratios) {
        if (ratio == current) {
            exact = true;
            best = ratio;
        } else if (!exact) {
            float const difference = std::fabs(float(ratio.first) / float(ratio.second) - target);
            // The strict comparison keeps the first of equally close ratios. A current ratio with
            // second side 0 gives no difference below infinity, so current stays.
            if (best_difference > difference) {
                best_difference = difference;
                best = ratio;
            }
        }
    }
    return best;
}

} // namespace vireo
