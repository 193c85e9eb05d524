/*
 * Lets the user edit one category name and decides whether it can be used. An edit reaches
 * onCategoryNameTextChanged, which updates the counter and calls validateField to colour the field
 * and show the message from problemWith. OK asks problemWith again and accepts the dialog only
 * when the message is empty. The checks use the trimmed name from categoryName, the same text a
 * caller gets.
 */
#include "dialog_edit_category.h"

#include "dialog_button_row.h"

#include "tl/widgets/button_round_vireo.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString kCounterFormat = QStringLiteral("%1/%2");

} // namespace

DialogEditCategory::DialogEditCategory(const QStringList& existingNames, const QString& currentName,
                                       QWidget* parent)
    : QDialog(parent)
    , m_existing(existingNames)
    , m_current(currentName)
{
    setWindowTitle(tr("Edit Category"));
    // Takes away the "?" button some platforms put in the title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    setMinimumWidth(400);
    setStyleSheet(QStringLiteral("QDialog{background-color:rgb(40,40,40);color:rgb(228,228,228);}"));

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(15);
    layout->setContentsMargins(20, 20, 20, 20);

    auto* label = new QLabel(tr("Category Name:"), this);
    label->setStyleSheet(QStringLiteral("color:rgb(228,228,228);"));
    layout->addWidget(label);

    m_edit = new QLineEdit(currentName, this);
    // A longer current name is cut to the limit here, before the counter is first filled.
    m_edit->setMaxLength(kMaxLength);
    m_edit->setStyleSheet(getValidStyleSheet());
    // Connected after the first text and the limit are set, because the slot uses m_counter and
    // m_error, which are created further down.
    connect(m_edit, &QLineEdit::textChanged, this, &DialogEditCategory::onCategoryNameTextChanged);
    layout->addWidget(m_edit);

    m_counter = new QLabel(kCounterFormat.arg(m_edit->text().size()).arg(kMaxLength), this);
    m_counter->setStyleSheet(QStringLiteral("color:rgb(150,150,150); font-size: 11px;"));
    m_counter->setAlignment(Qt::AlignRight);
    layout->addWidget(m_counter);

    m_error = new QLabel(this);
    m_error->setStyleSheet(QStringLiteral("color:rgb(255,100,100); font-size: 11px;"));
    m_error->setWordWrap(true);
    // While hidden, the label takes no room in the layout.
    m_error->hide();
    layout->addWidget(m_error);

    const tl::DialogButtonRow buttons = tl::addCancelOkRow(layout, this);
    connect(buttons.cancel, &QPushButton::clicked, this, &DialogEditCategory::onCancelClicked);
    connect(buttons.ok, &QPushButton::clicked, this, &DialogEditCategory::onOkClicked);

    // Shows at once when the starting name is unusable, for example empty.
    validateField();
}

QString DialogEditCategory::categoryName() const
{
    return m_edit->text().trimmed();
}

void DialogEditCategory::setCategoryName(const QString& name)
{
    m_edit->setText(name);
    // setText sends no signal when the text stays the same, so the check is also run directly.
    validateField();
}

// The category's own name passes although it is in the list. With "Art" and "Sky" existing and
// "Art" being edited, "Art" is fine, "Sky" is refused and "sky" passes, since case counts.
QString DialogEditCategory::problemWith(const QString& name) const
{
    if (name.isEmpty())
        return tr("Category name cannot be empty.");
    if (name != m_current && m_existing.contains(name, Qt::CaseSensitive))
        return tr("A category with this name already exists.");
    return QString();
}

void DialogEditCategory::validateField()
{
    const QString problem = problemWith(categoryName());
    m_edit->setStyleSheet(problem.isEmpty() ? getValidStyleSheet() : getInvalidStyleSheet());
    m_error->setText(problem);
    m_error->setVisible(!problem.isEmpty());
}

void DialogEditCategory::onCategoryNameTextChanged(const QString& text)
{
    // Counts the text as typed, including outer spaces that categoryName drops: " Art " shows 5.
    m_counter->setText(kCounterFormat.arg(text.size()).arg(kMaxLength));
    validateField();
}

void DialogEditCategory::onOkClicked()
{
    // Worked out anew, so the decision does not depend on what the error label shows.
    const QString problem = problemWith(categoryName());
    if (problem.isEmpty()) {
        accept();
        return;
    }
    // The dialog stays open with the reason shown.
    m_error->setText(problem);
    m_error->show();
}

void DialogEditCategory::onCancelClicked()
{
    reject();
}

QString DialogEditCategory::getValidStyleSheet()
{
    return QStringLiteral("QLineEdit{background-color:rgb(50,50,50);border:1px solid rgb(80,80,80);"
                          "border-radius:3px;padding:5px;color:rgb(228,228,228);}"
                          "QLineEdit:focus{border:2px solid rgb(100,150,255);}");
}

QString DialogEditCategory::getInvalidStyleSheet()
{
    return QStringLiteral("QLineEdit{background-color:rgb(60,40,40);border:1px solid rgb(255,100,100);"
                          "border-radius:3px;padding:5px;color:rgb(228,228,228);}"
                          "QLineEdit:focus{border:2px solid rgb(255,100,100);}");
}
