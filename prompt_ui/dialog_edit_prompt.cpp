/*
 * Collects a category, a name and the prompt variants of one library entry, handed out by the
 * getters. The category comes from a combo or, in m_newCategoryMode, from a line edit, and
 * categoryName chooses between them. Text in the prompt box also fills the name until the user
 * writes another. Edits pass through the on...Changed slots, which recolour a field and hide the
 * error once the field is filled; onOkClicked alone shows the error and accepts the dialog.
 * Setters go through the same slots, so filling the dialog from code marks fields as typing does.
 */
#include "dialog_edit_prompt.h"

#include "dialog_button_row.h"
#include "popup_combos.h"
#include "prompt_box.h"
#include "prompt_styles.h"

#include "tl/files/background_picture_reader.h"
#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/checkbox.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const QString kLabelStyle = QStringLiteral("color:rgb(228,228,228);");
// Only marked for translation here; setWindowTitleForEdit translates it with tr when the button is
// made.
const char* const kDuplicateText = QT_TRANSLATE_NOOP("DialogEditPrompt", "Duplicate instead of Edit");

// The check picture is given for the disabled state as well, so a disabled box still shows whether
// it is checked.
const QString kCheckBoxStyle = QStringLiteral(
    "QCheckBox {    color:rgb(228,228,228);    font-size:12px;    spacing:8px;    margin: 2px 0px 2px 2px;}"
    "QCheckBox::indicator {    width:18px;    height:18px;    border:2px solid rgb(100,100,100);    "
    "border-radius:3px;    background-color:rgb(52,52,52);}"
    "QCheckBox::indicator:enabled:checked {    background-color:rgb(78,78,78);    border-color:rgb(150,150,150);    "
    "image:url(:/gui/checkbox/icon_check.png);}"
    "QCheckBox::indicator:enabled:unchecked {    image:none;}"
    "QCheckBox::indicator:enabled:hover {    border-color:rgb(150,150,150);}"
    "QCheckBox::indicator:!enabled:checked {    background-color:rgb(78,78,78);    border-color:rgb(100,100,100);    "
    "image:url(:/gui/checkbox/icon_check.png);}"
    "QCheckBox::indicator:!enabled:unchecked {    image:none;}"
    "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}");

QLabel* sectionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(kLabelStyle);
    return label;
}

} // namespace

DialogEditPrompt::DialogEditPrompt(const QStringList& categories, const QString& initialCategory,
                                   bool includeReferenceImages, const QList<ModelOption>& models,
                                   const QList<AspectRatioOption>& ratios, QWidget* parent)
    : QDialog(parent)
    , m_categories(categories)
    , m_initialCategory(initialCategory)
    , m_includeAtStart(includeReferenceImages)
    , m_modelOptions(models)
    , m_ratioOptions(ratios)
{
    setWindowTitle(tr("Add Prompt to Library"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    setMinimumWidth(400);
    setStyleSheet(QStringLiteral("QDialog {    background-color:rgb(40,40,40);    color:rgb(228,228,228);}"));
    // Must run before the connections below, which use the widgets it creates. Connecting
    // afterwards also keeps the slots quiet while the widgets are being built.
    setupUI();
    m_pictureReader = new tl::background_picture_reader(this);
    connect(m_pictureReader, &tl::background_picture_reader::read, this, &DialogEditPrompt::onReferencePictureRead);
    connect(m_promptBox, &tl::PromptBox::promptTextChanged, this, &DialogEditPrompt::onPromptTextChanged);
    connect(m_promptBox, &tl::PromptBox::variantChanged, this, &DialogEditPrompt::onPromptVariantChangedForMetadata);
    connect(m_nameEdit, &QLineEdit::textChanged, this, &DialogEditPrompt::onPromptNameTextChanged);
    connect(m_newCategoryEdit, &QLineEdit::textChanged, this, &DialogEditPrompt::onNewCategoryTextChanged);
}

DialogEditPrompt::~DialogEditPrompt()
{
    disconnectRefPreviewVariantLink();
    // A picture being decoded is waited for, and dropped.
    disconnect(m_pictureReader, nullptr, this, nullptr);
    // Deleted here rather than left to the parent's clean-up, which would run only after this
    // class's members are gone. With its signals cut first, a late picture cannot reach a dialog
    // being destroyed.
    delete m_pictureReader;
}

void DialogEditPrompt::setupUI()
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(15);
    layout->setContentsMargins(20, 20, 20, 20);

    layout->addLayout(setupCategorySection());

    auto* nameSection = new QVBoxLayout;
    nameSection->setSpacing(5);
    nameSection->addWidget(sectionLabel(tr("Prompt Name:"), this));
    m_nameEdit = new QLineEdit(this);
    // The same limit as the cut in automaticName, so an automatic name fits the field unchanged.
    m_nameEdit->setMaxLength(kMaxNameLength);
    m_nameEdit->setStyleSheet(getValidStyleSheet());
    nameSection->addWidget(m_nameEdit);
    m_nameCounter = new QLabel(QStringLiteral("0/%1").arg(kMaxNameLength), this);
    m_nameCounter->setStyleSheet(prompt_styles::kCounterGrey);
    nameSection->addWidget(m_nameCounter);
    layout->addLayout(nameSection);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(5);
    grid->addWidget(sectionLabel(tr("AI Model:"), this), 0, 0);
    grid->addWidget(sectionLabel(tr("Aspect Ratio:"), this), 0, 1);
    setupMetadataCombos(grid);
    layout->addLayout(grid);

    auto* promptSection = new QVBoxLayout;
    promptSection->setSpacing(5);
    promptSection->addWidget(sectionLabel(tr("Prompt:"), this));
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setStyleSheet(QStringLiteral("QFrame { border: none; background-color: transparent; }"));
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    m_promptBox = new tl::PromptBox(frame, false);
    m_promptBox->setActionButtonsVisible(false);
    m_promptBox->setAllowVariants(true);
    m_promptBox->setMinimumHeight(80);
    frameLayout->addWidget(m_promptBox);
    promptSection->addWidget(frame);
    layout->addLayout(promptSection);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setStyleSheet(QStringLiteral("color:rgb(255,100,100);font-size:12px;"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    layout->addWidget(m_errorLabel);
    // The stretch takes spare height, which keeps the fields at the top and the buttons at the
    // bottom.
    layout->addStretch();

    // The button row is the last item of the layout and a QHBoxLayout; setWindowTitleForEdit
    // relies on this to find it again.
    const tl::DialogButtonRow buttons = tl::addCancelOkRow(layout, this);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    // OK goes to the check, not to accept, so the dialog can stay open when something is missing.
    connect(buttons.ok, &QPushButton::clicked, this, &DialogEditPrompt::onOkClicked);
}

// Creates both ways to give a category, the combo and the line edit, side by side in one row;
// onToggleButtonClicked shows one and hides the other.
QLayout* DialogEditPrompt::setupCategorySection()
{
    auto* section = new QVBoxLayout;
    section->setSpacing(0);
    section->addWidget(sectionLabel(tr("Category:"), this));
    section->addSpacing(6);

    // A known initial category is taken; an unknown or empty one falls back to the first in the
    // list. With categories "Art" and "Sky", "Sky" stays "Sky" and "Sea" becomes "Art". Without
    // categories it stays empty.
    QString initial;
    if (!m_initialCategory.isEmpty() && m_categories.contains(m_initialCategory))
        initial = m_initialCategory;
    else if (!m_categories.isEmpty())
        initial = m_categories.first();
    // Tells a real choice from the placeholder, which is held in the same combo text and must not
    // be returned as a category.
    m_hasCategory = !initial.isEmpty();
    m_categoryCombo = new tl::PromptChoiceCombo(m_hasCategory ? initial : tr("Select Category"), 300, 80, this);
    m_categoryCombo->setEditable(false);
    m_categoryCombo->wheel_enabled = false;
    m_categoryCombo->setFixedSize(325, 30);
    m_categoryCombo->panel()->setStyleSheet(prompt_styles::kPopupStyle.arg(prompt_styles::kBorderValid));
    m_categoryCombo->custom_paint = [this](QPainter& p) { paintChoiceCombo(p, m_categoryCombo); };
    for (const QString& category : qAsConst(m_categories))
        m_categoryCombo->add_button(category, [this](const QString& chosen) {
            // The choice is stored first and then checked, which takes back an error mark left by
            // an earlier attempt.
            showCategory(chosen);
            onCategoryTextChanged(chosen);
        });

    m_newCategoryEdit = new QLineEdit(this);
    m_newCategoryEdit->setMaxLength(kMaxNameLength);
    // The same size as the combo, so the plus button stays in place when one replaces the other.
    m_newCategoryEdit->setFixedSize(325, 30);
    m_newCategoryEdit->setStyleSheet(getValidStyleSheet());
    m_newCategoryEdit->setPlaceholderText(tr("Enter new category name"));
    m_newCategoryEdit->hide();

    m_toggleButton = new AnimatedPlusButton(this);
    m_toggleButton->setFixedSize(29, 29);
    m_toggleButton->setToolTip(tr("Create new category"));
    connect(m_toggleButton, &QPushButton::clicked, this, &DialogEditPrompt::onToggleButtonClicked);

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(m_categoryCombo);
    row->addWidget(m_newCategoryEdit);
    row->addSpacing(6);
    row->addWidget(m_toggleButton);
    row->addStretch();
    section->addLayout(row);

    // Starts without text; it gets a count only in new-category mode.
    m_newCategoryCounter = new QLabel(this);
    m_newCategoryCounter->setStyleSheet(prompt_styles::kCounterGrey);
    section->addWidget(m_newCategoryCounter);
    section->addSpacing(6);

    auto* check = new tl::checkbox(tr("Include Reference Images"), this, m_includeAtStart);
    check->init(8, QColor(198, 213, 210), QStringLiteral(":/gui/checkbox/icon_check.png"), QString(),
                QColor(198, 213, 210));
    check->setStyleSheet(kCheckBoxStyle);
    check->setChecked(m_includeAtStart);
    m_includeCheckBox = check;
    // Connected after the starting state is set, so that state does not count as a change by the
    // user.
    connect(check, &QCheckBox::stateChanged, this, &DialogEditPrompt::onIncludeReferenceImagesCheckboxChanged);
    section->addWidget(check);

    m_previewStrip = new QWidget(this);
    m_previewLayout = new QHBoxLayout(m_previewStrip);
    m_previewLayout->setContentsMargins(0, 16, 0, 0);
    m_previewLayout->setSpacing(8);
    // Hidden, the strip and its 16-pixel top margin take no room.
    m_previewStrip->hide();
    section->addWidget(m_previewStrip);
    section->addSpacing(12);
    return section;
}

void DialogEditPrompt::showCategory(const QString& category)
{
    // The text is a plain member whose assignment repaints nothing, hence the update below.
    m_categoryCombo->text = category;
    m_hasCategory = true;
    m_categoryCombo->update();
}

// Makes one line of the text: "A red", a line break and "fox  at night" give "A red fox at night",
// then cut to kMaxNameLength characters.
QString DialogEditPrompt::automaticName(const QString& text)
{
    QString flat = text;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return flat.simplified().left(kMaxNameLength);
}

QString DialogEditPrompt::categoryName() const
{
    if (m_newCategoryMode)
        return m_newCategoryEdit->text().trimmed();
    // Without a real choice the combo shows its placeholder, so the answer is empty and
    // onOkClicked reports the category as missing.
    return m_hasCategory ? m_categoryCombo->text.trimmed() : QString();
}

QString DialogEditPrompt::promptName() const
{
    // A typed name gets the same treatment as an automatic one, so inner runs of spaces shrink to
    // one and a field of spaces gives an empty name.
    return automaticName(m_nameEdit->text());
}

QString DialogEditPrompt::promptText() const
{
    return m_promptBox ? m_promptBox->promptText().trimmed() : QString();
}

QList<tl::PromptVariant> DialogEditPrompt::getAllVariants() const
{
    return m_promptBox ? m_promptBox->variants() : QList<tl::PromptVariant>();
}

void DialogEditPrompt::setVariants(const QList<tl::PromptVariant>& variants)
{
    m_promptBox->setVariants(variants);
    updateMetadataEditorsFromActiveVariant();
}

int DialogEditPrompt::activeVariantIndex() const
{
    return m_promptBox ? m_promptBox->activeVariantIndex() : 0;
}

void DialogEditPrompt::setActiveVariantIndex(int index)
{
    m_promptBox->setActiveVariant(index);
    updateMetadataEditorsFromActiveVariant();
}

void DialogEditPrompt::setPromptText(const QString& text)
{
    // Blank text is ignored, so this cannot be used to empty the prompt.
    if (text.trimmed().isEmpty())
        return;
    // Called directly so that the name is filled whether or not the box signals a change made from
    // code. If it does signal, the second run finds the automatic name in place and sets the same
    // one.
    onPromptTextChanged(text);
    m_promptBox->setPromptText(text);
}

void DialogEditPrompt::setCategoryName(const QString& name)
{
    if (name.isEmpty() || !m_categoryCombo)
        return;
    if (m_categories.contains(name)) {
        showCategory(name);
        onCategoryTextChanged(name);
        return;
    }
    // An unknown name is entered as a new category. The toggle must come before setText, because
    // it clears the field, and is skipped in new-category mode, which it would leave.
    if (!m_newCategoryMode)
        onToggleButtonClicked();
    m_newCategoryEdit->setText(name);
    // Run directly as well, since setText is silent when the field already holds this name.
    onNewCategoryTextChanged(name);
}

void DialogEditPrompt::setPromptName(const QString& name)
{
    m_nameEdit->setText(automaticName(name));
}

void DialogEditPrompt::setDuplicateButtonInEdit(bool show)
{
    // Takes effect only when set before setWindowTitleForEdit, which reads it once.
    m_showDuplicateButton = show;
}

void DialogEditPrompt::setWindowTitleForEdit()
{
    setWindowTitle(tr("Edit Prompt"));
    if (!m_showDuplicateButton)
        return;
    // Searched from the end, where setupUI put the button row. Items that are widgets have no
    // layout, and the vertical sections and the grid fail the cast, so they are passed over.
    QBoxLayout* row = nullptr;
    for (int i = layout()->count() - 1; i >= 0 && !row; --i)
        row = qobject_cast<QHBoxLayout*>(layout()->itemAt(i)->layout());
    if (!row)
        return;
    const QString text = tr(kDuplicateText);
    // A second call finds the button by its caption and does not add another.
    for (int i = 0; i < row->count(); ++i)
        if (auto* b = qobject_cast<QPushButton*>(row->itemAt(i)->widget()); b && b->text() == text)
            return;
    auto* duplicate = new button_round_vireo(text, this);
    duplicate->setFixedSize(tl::roundButtonWidth(duplicate, 30, 180), 30);
    connect(duplicate, &QPushButton::clicked, this, [this] {
        // The dialog ends as rejected, just as with Cancel, so this flag is what tells the two
        // apart. It is set first because reject already informs listeners.
        m_duplicateRequested = true;
        reject();
    });
    // Position 0 lies before the row's stretch: this button goes to the left edge while Cancel and
    // OK stay at the right.
    row->insertWidget(0, duplicate);
}

bool DialogEditPrompt::isIncludeReferenceImages() const
{
    return m_includeCheckBox->isChecked();
}

// Outer spaces are ignored but case counts: with "Art" in the list, " Art " is not new and "art"
// is. A blank name is not new either.
bool DialogEditPrompt::isNewCategory(const QString& name) const
{
    const QString t = name.trimmed();
    return !t.isEmpty() && !m_categories.contains(t);
}

QString DialogEditPrompt::getValidStyleSheet()
{
    return QStringLiteral("QLineEdit {    background-color:rgb(52,52,52);    border:2px solid rgb(100,100,100);    "
                          "border-radius:5px;    font-size:14px;    color:rgb(255,255,255);    padding:5px;}");
}

QString DialogEditPrompt::getInvalidStyleSheet()
{
    return QStringLiteral("QLineEdit {    background-color:rgb(52,52,52);    border:2px solid rgb(255,100,100);    "
                          "border-radius:5px;    font-size:14px;    color:rgb(255,255,255);    padding:5px;}");
}

void DialogEditPrompt::onToggleButtonClicked()
{
    // Changed before anything else, because clearing the field below can run
    // onNewCategoryTextChanged, which looks at the mode.
    m_newCategoryMode = !m_newCategoryMode;
    if (m_newCategoryMode) {
        m_toggleButton->animateToCancel();
        m_categoryCombo->hide();
        m_newCategoryEdit->show();
        m_newCategoryEdit->clear();
        m_newCategoryEdit->setFocus();
        // Set directly, since clearing a field that is already empty sends no signal.
        setCounter(m_newCategoryCounter, 0);
        return;
    }
    m_toggleButton->animateToPlus();
    m_categoryCombo->show();
    m_newCategoryEdit->hide();
    m_newCategoryEdit->clear();
    // Emptied rather than set to zero, as there is no field left to count.
    m_newCategoryCounter->clear();
    m_errorLabel->hide();
}

void DialogEditPrompt::setCounter(QLabel* counter, int length)
{
    counter->setText(QStringLiteral("%1/%2").arg(length).arg(kMaxNameLength));
    // The limit itself already turns the counter orange, since the field then takes no more
    // characters.
    counter->setStyleSheet(length >= kMaxNameLength ? prompt_styles::kCounterOrange : prompt_styles::kCounterGrey);
}

// Serves both the combo and the line edit. A blank text only marks the field; the message waits
// for OK.
void DialogEditPrompt::onCategoryTextChanged(const QString& text)
{
    const bool valid = !text.trimmed().isEmpty();
    updateFieldValidation(QStringLiteral("category"), valid);
    if (valid)
        m_errorLabel->hide();
}

void DialogEditPrompt::onNewCategoryTextChanged(const QString& text)
{
    // Clearing the field on leaving new-category mode leaves the counter empty.
    if (m_newCategoryMode)
        setCounter(m_newCategoryCounter, text.size());
    // Runs in both modes; updateFieldValidation picks the widget to mark.
    onCategoryTextChanged(text);
}

void DialogEditPrompt::onPromptNameTextChanged(const QString& text)
{
    // Counts the raw text, so the number can be higher than the length of the name promptName
    // returns.
    setCounter(m_nameCounter, text.size());
    const bool valid = !text.trimmed().isEmpty();
    updateFieldValidation(QStringLiteral("promptName"), valid);
    if (valid)
        m_errorLabel->hide();
}

void DialogEditPrompt::onPromptTextChanged(const QString& text)
{
    // The name follows the prompt while it is blank or still the last automatic one. Typing "Red
    // fox" names it so, and "Red fox at night" renames it; once the user changes the name to
    // "Fox", further prompt edits leave it alone. Clearing the name lets the next edit fill it
    // again.
    const QString typed = m_nameEdit->text();
    if (typed.trimmed().isEmpty() || typed == m_lastAutoName) {
        // Kept so that the next edit can tell this name from one the user wrote. An emptied prompt
        // gives an empty automatic name, which marks the name field as well.
        m_lastAutoName = automaticName(text.trimmed());
        m_nameEdit->setText(m_lastAutoName);
    }
    const bool valid = !text.trimmed().isEmpty();
    updateFieldValidation(QStringLiteral("promptText"), valid);
    if (valid)
        m_errorLabel->hide();
}

// Colours one field, chosen by its key; an unknown key does nothing. It neither reads the field
// nor touches the error label, so callers decide what valid means.
void DialogEditPrompt::updateFieldValidation(const QString& field, bool valid)
{
    if (field == QLatin1String("category")) {
        if (m_newCategoryMode) {
            m_newCategoryEdit->setStyleSheet(valid ? getValidStyleSheet() : getInvalidStyleSheet());
        } else {
            // The panel's style carries the border colour, and the update redraws the combo
            // itself.
            m_categoryCombo->panel()->setStyleSheet(
                prompt_styles::kPopupStyle.arg(valid ? prompt_styles::kBorderValid : prompt_styles::kBorderInvalid));
            m_categoryCombo->update();
        }
    } else if (field == QLatin1String("promptName")) {
        m_nameEdit->setStyleSheet(valid ? getValidStyleSheet() : getInvalidStyleSheet());
    } else if (field == QLatin1String("promptText")) {
        m_promptBox->setValidationBorderColor(valid ? QColor(100, 100, 100) : QColor(255, 100, 100));
    }
}

// Marks the three required fields in one go, so the user sees each gap at once instead of one per
// click.
void DialogEditPrompt::validateFields()
{
    updateFieldValidation(QStringLiteral("category"), !categoryName().isEmpty());
    updateFieldValidation(QStringLiteral("promptName"), !promptName().isEmpty());
    updateFieldValidation(QStringLiteral("promptText"), !promptText().isEmpty());
}

void DialogEditPrompt::onOkClicked()
{
    validateFields();
    // The library files a prompt under its first tab's text.
    const QList<tl::PromptVariant> variants = getAllVariants();
    // Text in a later variant is not enough: with an empty first tab and a filled second one, the
    // prompt still counts as missing.
    const bool hasText = !variants.isEmpty() && !variants.first().text.trimmed().isEmpty();
    // Gathered in the order of the fields: a blank name and prompt give "Prompt Name, Prompt" in
    // the message.
    QStringList missing;
    if (categoryName().isEmpty())
        missing << tr("Category");
    if (promptName().isEmpty())
        missing << tr("Prompt Name");
    if (!hasText)
        missing << tr("Prompt");
    if (missing.isEmpty()) {
        // Hidden before accept, so a message from an earlier attempt does not remain if the dialog
        // is shown again.
        m_errorLabel->hide();
        accept();
        return;
    }
    m_errorLabel->setText(tr("Please fill in all required fields: %1").arg(missing.join(QStringLiteral(", "))));
    m_errorLabel->show();
}
