#include "generated_file_names.h"

#include "tl/files/free_file_name.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegExp>
#include <QRegularExpression>

#include <climits>

namespace tl {

namespace {
constexpr int kMaxGeneratedNameBytes = 200;
}

QString generatedImageTimestampSuffix()
{
    return QDateTime::currentDateTime().toString(QStringLiteral(" yyyy-MM-dd HH-mm-ss-zzz"));
}

QString stripGeneratedImageTimestampAndVariantSuffix(QString name)
{
    static const QRegExp pattern(
        QStringLiteral(" \\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}-\\d{2}-\\d{3}( \\[[^\\]]+\\])?"), Qt::CaseSensitive);
    return name.remove(pattern);
}

QString sanitizeFilenameComponent(const QString& text, int maxLength, const QString& fallback)
{
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|]"));
    QString out = text.simplified();
    out.remove(forbidden);
    if (out.size() > maxLength) {
        out.truncate(maxLength);
        if (!out.isEmpty() && out.at(out.size() - 1).isHighSurrogate())
            out.chop(1);
        out = out.trimmed();
    }
    while (!out.isEmpty() && (out.endsWith(QLatin1Char(' ')) || out.endsWith(QLatin1Char('.'))))
        out.chop(1);
    // What is left is a file name by the stores' rule: no NUL (which would
    // end the name the system gets), no other control character, not hidden.
    return out.isEmpty() ? fallback : fileNameForName(out, INT_MAX);
}

QString buildGeneratedImageBasename(const QString& stemSource, const QString& timestampSuffix,
                                    const QString& variantLabel, int variantIndex, int variantCount)
{
    QString marker;
    if (variantCount >= 2) {
        const QString label = sanitizeFilenameComponent(variantLabel.trimmed(), 40, QString());
        marker = QStringLiteral(" [%1]").arg(label.isEmpty() ? QString::number(variantIndex + 1) : label);
    }
    int budget = 180 - timestampSuffix.size() - marker.size();
    if (budget < 2)
        budget = 1;
    const int limit = qMin(budget, 80);
    const QString fallback = QStringLiteral("Image");
    QString stem = sanitizeFilenameComponent(stemSource, limit, fallback);
    // Linux allows 255 bytes per name; the callers still add a number and an
    // extension, and the atomic writer a temporary suffix.
    const int byteBudget = qMax(1, kMaxGeneratedNameBytes - (timestampSuffix + marker).toUtf8().size());
    if (stem.toUtf8().size() > byteBudget)
        stem = sanitizeFilenameComponent(leftWithinUtf8Bytes(stem, byteBudget), limit, fallback);
    return stem + timestampSuffix + marker;
}

QString uniqueNumberedFilePath(const QString& folder, const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString ext = info.completeSuffix();
    // A link counts as taken, even one that points nowhere.
    return free_file_path(folder, info.baseName(), ext.isEmpty() ? QString() : QStringLiteral(".") + ext,
                          name_numbering::blank());
}

} // namespace tl
