/*
 * Finds the text of the top-level "category" member of a JSON object while the bytes arrive in
 * pieces, without parsing the whole document. feed() hands the bytes to step(), a state machine
 * whose phase, depth and collected text live in members, so a piece may end anywhere, even inside
 * an escape. endString() handles finished keys and top-level string values, and finish() settles
 * the result when the object or the input ends. Any result other than NeedMore is final, and
 * Unsure leaves the answer to the loader.
 */
#include "prompt_category_scan.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstring>

namespace tl {

namespace {

// Longest member name worth keeping: "category" with every letter escaped.
constexpr int kMaxKeyBytes = 64;

// Just the four characters JSON allows between tokens; the C library's isspace would also take
// form feeds and vertical tabs.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text of a JSON string's raw bytes with every escape undone, exactly as
// the loader reads it; null when they are no valid string.
QString decodeString(const QByteArray& raw)
{
    // Every byte counts, a zero byte too: the parser keeps it as well.
    if (!raw.contains('\\'))
        return QString::fromUtf8(raw.constData(), raw.size());
    QJsonParseError error;
    // The string is wrapped in an array to give the parser a complete document.
    const QJsonDocument doc = QJsonDocument::fromJson("[\"" + raw + "\"]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return {};
    return doc.array().at(0).toString();
}

} // namespace

PromptCategoryScan::Result PromptCategoryScan::feed(const char* data, qint64 size)
{
    qint64 i = 0;
    while (i < size && m_result == Result::NeedMore) {
        // Long strings that are not kept are skipped a run at a time.
        if ((m_phase == Phase::InValue && !m_collect && !m_escape) || (m_phase == Phase::Nested && m_inString && !m_escape)) {
            // The run stops at a quote or backslash, which step() has to see. With an escape
            // pending the skip is not taken, since an escaped quote would then pass for the end of
            // the string.
            const char* p = data + i;
            const char* end = data + size;
            while (p < end && *p != '"' && *p != '\\')
                ++p;
            i = p - data;
            if (i == size)
                break;
        }
        m_result = step(data[i++]);
    }
    return m_result;
}

PromptCategoryScan::Result PromptCategoryScan::finish()
{
    // step() calls this at the closing brace, with the phase already Done. In any other phase the
    // input stopped early, and the category might have followed.
    if (m_result == Result::NeedMore)
        m_result = m_phase == Phase::Done ? (m_sawData ? Result::Unsure : Result::Absent) : Result::Unsure;
    return m_result;
}

PromptCategoryScan::Result PromptCategoryScan::endString()
{
    if (m_phase == Phase::InKey) {
        const QString key = m_text.size() > kMaxKeyBytes ? QString() : decodeString(m_text);
        m_isCategory = key == QLatin1String("category");
        // A "data" envelope may hold the category instead: the loader's rule decides.
        m_sawData = m_sawData || key == QLatin1String("data");
        m_phase = Phase::Colon;
        return Result::NeedMore;
    }
    m_phase = Phase::AfterValue;
    if (!m_isCategory)
        return Result::NeedMore;
    const QString text = decodeString(m_text);
    // An empty category is a valid one; only raw text that was there and decodes to null is a
    // failure.
    if (text.isNull() && !m_text.isEmpty())
        return Result::Unsure;
    m_category = text;
    return Result::Found;
}

PromptCategoryScan::Result PromptCategoryScan::step(char c)
{
    switch (m_phase) {
    case Phase::InKey:
    case Phase::InValue:
        if (m_escape)
            m_escape = false;
        else if (c == '\\')
            m_escape = true;
        else if (c == '"')
            return endString();
        // A key stops growing at 65 bytes, one past the limit, which is how endString() knows it
        // was too long. A collected value has no such limit.
        if (m_collect && (m_phase == Phase::InValue || m_text.size() <= kMaxKeyBytes))
            m_text.append(c);
        return Result::NeedMore;
    case Phase::Nested:
        // Brackets inside strings must not count: in {"a":["}"]} the depth goes 1, 2, 1, 0, and
        // the quoted brace is passed over.
        if (m_inString) {
            if (m_escape)
                m_escape = false;
            else if (c == '\\')
                m_escape = true;
            else if (c == '"')
                m_inString = false;
        } else if (c == '"') {
            m_inString = true;
        } else if (c == '{' || c == '[') {
            ++m_depth;
        } else if ((c == '}' || c == ']') && --m_depth == 0) {
            m_phase = Phase::AfterValue;
        }
        return Result::NeedMore;
    default:
        break;
    }
    if (m_phase == Phase::InLiteral) {
        if (!isSpace(c) && c != ',' && c != '}')
            return Result::NeedMore;
        // A category that is no text is the loader's to judge.
        if (m_isCategory)
            return Result::Unsure;
        // The byte that ended the literal still has to be handled, so it goes on below: in "12,"
        // the comma ends the number and also leads to the next key.
        m_phase = Phase::AfterValue;
    }
    if (isSpace(c))
        return Result::NeedMore;
    switch (m_phase) {
    case Phase::Start:
        if (c != '{')
            return Result::Unsure;
        m_phase = Phase::FirstKey;
        return Result::NeedMore;
    case Phase::FirstKey:
    case Phase::Key:
        // A closing brace is allowed here only before the first key: {} is an empty object, but a
        // brace after a comma is Unsure.
        if (c == '}' && m_phase == Phase::FirstKey) {
            m_phase = Phase::Done;
            return finish();
        }
        if (c != '"')
            return Result::Unsure;
        m_phase = Phase::InKey;
        m_collect = true;
        m_text.clear();
        return Result::NeedMore;
    case Phase::Colon:
        if (c != ':')
            return Result::Unsure;
        m_phase = Phase::Value;
        return Result::NeedMore;
    case Phase::Value:
        if (c == '"') {
            m_phase = Phase::InValue;
            m_collect = m_isCategory;
            m_text.clear();
        } else if (c == '{' || c == '[') {
            m_phase = Phase::Nested;
            m_depth = 1;
        } else if (c == ',' || c == '}' || c == ']' || c == ':') {
            return Result::Unsure;
        } else {
            m_phase = Phase::InLiteral;
        }
        return Result::NeedMore;
    case Phase::AfterValue:
        if (c == ',') {
            m_phase = Phase::Key;
            return Result::NeedMore;
        }
        if (c == '}') {
            m_phase = Phase::Done;
            return finish();
        }
        return Result::Unsure;
    default:
        return Result::Unsure;
    }
}

} // namespace tl
