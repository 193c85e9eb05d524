/*
 * Decides which service roots the program may use. Each root comes from its environment variable
 * when that is set, otherwise from the build configuration, and a set value must pass
 * service_root_refusal, where an empty string means accepted. The check over both variables
 * applies the same rule and collects the reasons, so it cannot disagree with the root getters
 * about a value.
 */
#include "service_roots.h"

#include "build_config.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QUrl>

namespace vireo {

namespace {

Q_LOGGING_CATEGORY(roots_log, "vireo.service_roots")

QString variable_value(char const* variable)
{
    return qEnvironmentVariable(variable).trimmed();
}

QString root_from(char const* variable, char const* build_value)
{
    // The value is already trimmed, so a variable holding just blanks counts as unset.
    QString const value = variable_value(variable);
    if (value.isEmpty())
        return QString::fromLatin1(build_value);
    // A refused value gives an empty root instead of falling back to the build value, so a
    // mistyped variable does not silently lead to a different service.
    return service_root_refusal(value).isEmpty() ? value : QString();
}

bool is_loopback_host(QString const& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Parses literal addresses without a name lookup: any other host name gives a null address and
    // counts as remote.
    QHostAddress const address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QString service_root_refusal(QString const& root)
{
    // Strict parsing rejects malformed text that the tolerant mode would try to correct.
    QUrl const url(root, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("it is not a URL with a host");
    QString const scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return QString();
    if (scheme == QLatin1String("http")) {
        if (is_loopback_host(url.host()))
            return QString();
        return QStringLiteral("plain http goes only to this computer (127.0.0.1, ::1, localhost); use https");
    }
    return QStringLiteral("only https, or http to this computer, is used");
}

QString account_service_root()
{
    return root_from(account_root_variable, build_config::account_service_root);
}

QString ai_proxy_root()
{
    return root_from(proxy_root_variable, build_config::ai_proxy_root);
}

QStringList refused_service_root_variables()
{
    QStringList messages;
    for (char const* variable : {account_root_variable, proxy_root_variable}) {
        QString const value = variable_value(variable);
        if (value.isEmpty())
            continue;
        QString const why = service_root_refusal(value);
        if (why.isEmpty())
            continue;
        // The three-value arg fills all places in one pass, so a %1 inside the variable's value is
        // not substituted.
        QString const message = QStringLiteral("%1=%2 is refused: %3. The e-mail address, password and sign-in "
                                               "token are not sent there; the program does not start.")
                                    .arg(QString::fromLatin1(variable), value, why);
        qCCritical(roots_log).noquote() << message;
        messages << message;
    }
    return messages;
}

} // namespace vireo
