#pragma once

#include <QValidator>

namespace tl {

// Validates file-name patterns: no characters file systems reject, an
// optional limit on folder levels and "..", and "%" placeholders from a set.
class filename_validator : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;

    void setValidPlaceholders(QString const& placeholders) { valid_placeholders_ = placeholders; }
    void setMaxSlashCount(int count) { max_slash_count_ = count; }
    void setForbidDotDot(bool forbid) { forbid_dot_dot_ = forbid; }

    State validate(QString& text, int& pos) const override;

private:
    QString valid_placeholders_;
    int max_slash_count_ = -1;
    bool forbid_dot_dot_ = false;
};

} // namespace tl
