#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;

// Renames a category of the prompt library. It only edits and checks the name; the
// opener reads categoryName() after acceptance and does the renaming.
class DialogEditCategory : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxLength = 40;

    DialogEditCategory(const QStringList& existingNames, const QString& currentName, QWidget* parent = nullptr);

    QString categoryName() const;
    void setCategoryName(const QString& name);
    void validateField();

    static QString getValidStyleSheet();
    static QString getInvalidStyleSheet();

    QLineEdit* nameEdit() const { return m_edit; }
    QLabel* errorLabel() const { return m_error; }
    QLabel* counterLabel() const { return m_counter; }

public slots:
    void onCategoryNameTextChanged(const QString& text);
    void onOkClicked();
    void onCancelClicked();

private:
    // The message that keeps `name` from being used, or empty.
    QString problemWith(const QString& name) const;

    QStringList m_existing;
    QString m_current;
    QLineEdit* m_edit = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_counter = nullptr;
};
