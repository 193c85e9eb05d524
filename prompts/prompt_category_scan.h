#pragma once

#include <QByteArray>
#include <QString>

namespace tl {

// Finds the top-level "category" member of a prompt file fed in pieces,
// without parsing the rest: nested objects, arrays and strings that merely
// contain the word are skipped. When the text is not the plain shape it
// expects, the answer is Unsure and the caller parses the file.
class PromptCategoryScan
{
public:
    enum class Result { NeedMore, Found, Absent, Unsure };

    Result feed(const char* data, qint64 size);
    // Call when the file ended: NeedMore becomes Unsure.
    Result finish();
    // The category text as written; valid after Found.
    QString category() const { return m_category; }

private:
    enum class Phase { Start, FirstKey, Key, InKey, Colon, Value, InValue, InLiteral, AfterValue, Nested, Done };

    Result step(char c);
    Result endString();

    Phase m_phase = Phase::Start;
    Result m_result = Result::NeedMore;
    int m_depth = 0;          // nesting below the top-level object, while in Phase::Nested
    bool m_inString = false;  // inside a string nested below the top level
    bool m_escape = false;
    bool m_collect = false;   // the current string's bytes are kept
    bool m_isCategory = false;
    bool m_sawData = false;
    QByteArray m_text;
    QString m_category;
};

} // namespace tl
