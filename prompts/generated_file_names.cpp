#include "generated_file_names.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegExp>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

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
    return out.isEmpty() ? fallback : out;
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

QString leftWithinUtf8Bytes(const QString& text, int maxBytes)
{
    if (text.toUtf8().size() <= maxBytes)
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int end = 0;
    int bytes = 0;
    for (int next = graphemes.toNextBoundary(); next > 0; next = graphemes.toNextBoundary()) {
        bytes += text.midRef(end, next - end).toUtf8().size();
        if (bytes > maxBytes)
            break;
        end = next;
    }
    return text.left(end);
}

QString uniqueNumberedFilePath(const QString& folder, const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString base = info.baseName();
    const QString ext = info.completeSuffix();
    const QString extension = ext.isEmpty() ? QString() : QStringLiteral(".") + ext;
    const QDir dir(folder);
    QString candidate = dir.filePath(base + extension);
    // A link counts as taken, even one that points nowhere.
    for (qint64 n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = dir.filePath(QStringLiteral("%1 %2").arg(base).arg(n) + extension);
    return candidate;
}

} // namespace tl
