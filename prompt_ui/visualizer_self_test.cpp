/*
 * Drives a VisualizerWidget that has no service and checks that a delivery is accepted only for
 * the id current at that moment. The checks run in sequence on one panel, and each builds on the
 * current id and the counters left by the step before, so their order matters. Three counters,
 * raised by the panel's signals, show whether a delivery was also announced. Settings and cache
 * are redirected for the whole run, starting before the panel exists.
 */
#include "visualizer_self_test.h"

#include "prompt_domain_self_test.h"
#include "visualizer_widget.h"

#include "tl/app/settings_format.h"

#include <QBuffer>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <memory>

namespace {

// While alive, the default settings and the cache folder lie below folder, so
// the panel neither overwrites the user's last image nor sweeps the user's
// thumbnail cache. The previous places come back on destruction.
class ScratchSettingsAndCache
{
public:
    // The initialisers note the old places before the body changes them. QSettings has no getter
    // for its path, so the user's general configuration folder stands for the previous one.
    explicit ScratchSettingsAndCache(const QString& folder)
        : m_hadCacheHome(qEnvironmentVariableIsSet("XDG_CACHE_HOME"))
        , m_cacheHome(qgetenv("XDG_CACHE_HOME"))
        , m_userSettingsPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
    {
        const QString config = folder + QStringLiteral("/config");
        const QString cache = folder + QStringLiteral("/cache");
        QDir().mkpath(config);
        QDir().mkpath(cache);
        setUserSettingsPath(config);
        // On Linux, QStandardPaths derives the cache folder from this variable at each call, so
        // the change takes effect at once.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    }

    ~ScratchSettingsAndCache()
    {
        // qgetenv() returns an empty array both for an unset and for an empty variable; the flag
        // tells them apart, so an unset one is removed again and not left empty.
        if (m_hadCacheHome)
            qputenv("XDG_CACHE_HOME", m_cacheHome);
        else
            qunsetenv("XDG_CACHE_HOME");
        setUserSettingsPath(m_userSettingsPath);
    }

private:
    // QSettings keeps a separate path for each format, so the native, the INI and the
    // application's own format are all moved.
    static void setUserSettingsPath(const QString& path)
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
        QSettings::setPath(tl::settings_format(), QSettings::UserScope, path);
    }

    bool m_hadCacheHome;
    QByteArray m_cacheHome;
    QString m_userSettingsPath;
};

} // namespace

void visualizerSelfTestChecks(tl::PromptDomainSelfTestContext& ctx)
{
    // Must come before the panel, whose constructor already sweeps the thumbnail cache and whose
    // signals write settings.
    ScratchSettingsAndCache scratch(ctx.path("/visualizer"));
    auto panel = std::make_unique<VisualizerWidget>(nullptr);
    int promptReady = 0;
    int promptFailed = 0;
    int fullImages = 0;
    // Direct connections raise the counters inside the deliver call, so the check on the next line
    // can read them without an event loop.
    QObject::connect(panel.get(), &VisualizerWidget::promptReady, panel.get(), [&promptReady] { ++promptReady; },
                     Qt::DirectConnection);
    QObject::connect(panel.get(), &VisualizerWidget::promptFetchFailed, panel.get(), [&promptFailed] { ++promptFailed; },
                     Qt::DirectConnection);
    QObject::connect(panel.get(), &VisualizerWidget::fullImageReady, panel.get(), [&fullImages] { ++fullImages; },
                     Qt::DirectConnection);
    const QString a = QStringLiteral("img-a");
    const QString b = QStringLiteral("img-b");

    panel->setCurrentId(a);
    ctx.check(panel->currentId() == a, "setCurrentId should update currentId");
    ctx.check(panel->deliverPromptReady(a, QStringLiteral("hello")), "deliverPromptReady should succeed for current id");
    ctx.check(promptReady == 1, "promptReady should emit once for current id");
    // Back to zero, so the next check sees only what the following calls emit.
    promptReady = 0;
    ctx.check(!panel->deliverPromptReady(b, QStringLiteral("wrong")), "deliverPromptReady should not emit for wrong id");
    ctx.check(promptReady == 0, "promptReady should stay silent for wrong id");
    // After the move, an answer for the former id must be refused, although that same id was
    // accepted a few lines above.
    panel->setCurrentId(b);
    ctx.check(!panel->deliverPromptReady(a, QStringLiteral("stale")), "deliverPromptReady should not emit stale id after navigation");
    ctx.check(panel->deliverPromptReady(b, QStringLiteral("ok")), "deliverPromptReady should emit after navigation to new id");
    ctx.check(promptReady == 1, "promptReady should emit once after navigation");
    promptReady = 0;
    // An empty id stands for the user's own picture. No delivery can match it, not even one for
    // the id that was current just before.
    panel->setCurrentId(QString());
    ctx.check(!panel->deliverPromptReady(b, QStringLiteral("stale")),
              "deliverPromptReady should not emit after switch to customer image");
    ctx.check(promptReady == 0, "promptReady should stay silent for customer image state");
    panel->setCurrentId(QStringLiteral("img-c"));
    ctx.check(panel->deliverPromptFetchFailed(QStringLiteral("img-c"), QStringLiteral("network error")),
              "deliverPromptFetchFailed should emit for current id");
    ctx.check(promptFailed == 1, "promptFetchFailed should emit once for current id");
    ctx.check(!panel->deliverPromptFetchFailed(a, QStringLiteral("stale error")),
              "deliverPromptFetchFailed should not emit stale failure");

    // 120 is the shorter side here, so it is the one that must come out as 518. The test does not
    // fix the longer side.
    QImage customer(200, 120, QImage::Format_RGB32);
    customer.fill(Qt::white);
    panel->loadCustomerImage(customer);
    const QImage kept = panel->customerImage();
    ctx.check(!kept.isNull(), "loadCustomerImage should keep non-null customer image");
    ctx.check(std::min(kept.width(), kept.height()) == 518, "loadCustomerImage should normalize small image shortest edge to 518");

    // The payload is a real encoded PNG, so a delivery that decodes its bytes has something valid
    // to work on.
    QByteArray png;
    QBuffer buffer(&png);
    const bool opened = buffer.open(QIODevice::WriteOnly);
    ctx.check(opened, "QBuffer for one-pixel PNG test payload should open");
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.fill(Qt::white);
    ctx.check(pixel.save(&buffer, "PNG", -1), "One-pixel PNG test payload should encode successfully");
    buffer.close();
    ctx.check(!png.isEmpty(), "One-pixel PNG test payload should not be empty");
    const QString saved = QStringLiteral("img-save");
    panel->setCurrentId(saved);
    ctx.check(panel->deliverFullImageReady(saved, png), "deliverFullImageReady should succeed for current id");
    ctx.check(fullImages == 1, "fullImageReady should emit once for current id");
    panel->setCurrentId(QStringLiteral("img-other"));
    ctx.check(!panel->deliverFullImageReady(saved, png), "deliverFullImageReady should not emit stale image after navigation");
    // The counter was not reset, so a value still at 1 proves that the stale delivery stayed
    // silent.
    ctx.check(fullImages == 1, "fullImageReady count should be unchanged after stale delivery");
    // The counters were declared after the panel and would go out of scope before it. Ending the
    // panel here keeps the references in its connections valid, and the scratch folder is still in
    // force.
    panel.reset();
}
