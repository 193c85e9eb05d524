// Checks of prompt bytes that come from outside the program's folders.
#include "snippet_collection.h"

namespace tl {

bool SnippetCollection::promptPayloadIsJsonObject(const QByteArray& bytes)
{
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &perr);
    return perr.error == QJsonParseError::NoError && doc.isObject();
}

// A "formatVersion" string wins over "version" even when it is blank. A value that is not a string
// counts as absent, and the empty result means no version was stated.
QString SnippetCollection::readPromptFormatVersion(const QJsonObject& object)
{
    const QJsonValue fv = object.value(QLatin1String("formatVersion"));
    if (fv.isString())
        return fv.toString().trimmed();
    const QJsonValue v = object.value(QLatin1String("version"));
    if (v.isString())
        return v.toString().trimmed();
    return QString();
}

// Only the part before the first dot is judged: "2.8" gives 2 and passes, "1.9" gives 1 and fails,
// and "v2" fails because it is not a number. An empty version passes, so prompts that state none
// are accepted.
bool SnippetCollection::checkPromptFormatVersion(const QString& version, QString* error)
{
    if (version.isEmpty())
        return true;
    bool ok = false;
    const int major = version.section(QLatin1Char('.'), 0, 0).toInt(&ok, 10);
    if (ok && major >= 2)
        return true;
    if (error)
        *error = QStringLiteral("Unsupported prompt format version \"%1\" (minimum %2.0).").arg(version).arg(2);
    return false;
}

// Checks run in a fixed order: JSON syntax, versions, the type of "data", category, then content.
// The first failure returns its message through error; both output pointers may be null.
bool SnippetCollection::validatePromptJson(const QByteArray& bytes, QString* error, QString* category)
{
    if (category)
        *category = QString();
    if (error)
        *error = QString();
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &perr);
    if (perr.error != QJsonParseError::NoError || !doc.isObject())
        return fail(QStringLiteral("Invalid prompt file: could not parse JSON."));
    const QJsonObject root = doc.object();
    const QJsonValue data = root.value(QLatin1String("data"));

    QString versionError;
    if (!checkPromptFormatVersion(readPromptFormatVersion(root), &versionError))
        return fail(versionError);
    // The envelope and the inner object are checked separately, so a root with version 2.8 does
    // not excuse a "data" object with 1.0.
    if (data.isObject() && !checkPromptFormatVersion(readPromptFormatVersion(data.toObject()), &versionError))
        return fail(versionError);

    // contains() tells a missing "data" key, which is fine, from one holding null or another
    // non-object, which is refused.
    if (root.contains(QLatin1String("data")) && !data.isObject())
        return fail(QStringLiteral("Invalid prompt file: \"data\" must be a JSON object."));
    QString found;
    if (data.isObject() && data.toObject().contains(QLatin1String("category"))) {
        const QJsonValue c = data.toObject().value(QLatin1String("category"));
        if (!c.isString())
            return fail(QStringLiteral("Invalid prompt file: \"data.category\" must be text."));
        found = c.toString().trimmed();
    }
    // The inner category takes precedence; the root's is used only when the inner one is missing
    // or blank after trimming.
    if (found.isEmpty() && root.contains(QLatin1String("category"))) {
        const QJsonValue c = root.value(QLatin1String("category"));
        if (!c.isString())
            return fail(QStringLiteral("Invalid prompt file: \"category\" must be text."));
        found = c.toString().trimmed();
    }
    // Set before the content check, so the caller can receive a category even when the function
    // then returns false.
    if (category)
        *category = found;

    // The root's message goes into a local string, so error stays empty if the root fails but
    // "data" passes. If both fail, the caller gets the message about "data".
    QString contentError;
    if (validatePromptContent(root, &contentError))
        return true;
    if (data.isObject())
        return validatePromptContent(data.toObject(), error);
    if (contentError.isEmpty())
        contentError = QStringLiteral(
            "Invalid prompt file: must include non-empty \"text\" or a non-empty \"variants\" array.");
    return fail(contentError);
}

} // namespace tl
