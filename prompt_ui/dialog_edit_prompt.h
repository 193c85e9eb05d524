#pragma once

#include "snippet.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QGridLayout;
class QPainter;
class QLabel;
class QLineEdit;
class QWidget;
class QHBoxLayout;

class AnimatedPlusButton;

namespace tl {
class background_picture_reader;
class PromptBox;
class PromptChoiceCombo;
} // namespace tl

// Files a prompt in the prompt library: category (existing or new), name, the prompt
// with its variant tabs, each tab's model and aspect ratio, and which reference
// pictures go with each tab. It only collects and checks; the caller reads the
// results after acceptance and saves.
class DialogEditPrompt : public QDialog
{
    Q_OBJECT

public:
    struct ModelOption
    {
        QString id;
        QString name;
    };
    struct AspectRatioOption
    {
        int width = 0;
        int height = 0;
    };
    static constexpr int kMaxNameLength = 40;

    DialogEditPrompt(const QStringList& categories, const QString& initialCategory, bool includeReferenceImages,
                     const QList<ModelOption>& models, const QList<AspectRatioOption>& ratios,
                     QWidget* parent = nullptr);
    ~DialogEditPrompt() override;

    QString categoryName() const;
    QString promptName() const;
    QString promptText() const;
    QList<tl::PromptVariant> getAllVariants() const;
    void setVariants(const QList<tl::PromptVariant>& variants);
    int activeVariantIndex() const;
    void setActiveVariantIndex(int index);
    void setPromptText(const QString& text);
    void setCategoryName(const QString& name);
    void setPromptName(const QString& name);
    void setReferencePicturesForPreview(const QMap<QString, tl::SnippetPicture>& pictures);
    void setDuplicateButtonInEdit(bool show);
    void setWindowTitleForEdit();
    bool isIncludeReferenceImages() const;
    bool isNewCategory(const QString& name) const;
    // Set by "Duplicate instead of Edit", which rejects the dialog.
    bool duplicateRequested() const { return m_duplicateRequested; }

    static QString getValidStyleSheet();
    static QString getInvalidStyleSheet();
    static QString aspectRatioLabel(int w, int h);
    QString displayNameForModelId(const QString& id) const;
    // The first 40 characters of text on one line, white space simplified.
    static QString automaticName(const QString& text);

    // The parts a caller or a test drives.
    tl::PromptBox* promptBox() const { return m_promptBox; }
    tl::PromptChoiceCombo* categoryCombo() const { return m_categoryCombo; }
    tl::PromptChoiceCombo* modelCombo() const { return m_modelCombo; }
    tl::PromptChoiceCombo* ratioCombo() const { return m_ratioCombo; }
    QLineEdit* newCategoryEdit() const { return m_newCategoryEdit; }
    QLineEdit* nameEdit() const { return m_nameEdit; }
    QLabel* nameCounter() const { return m_nameCounter; }
    QLabel* newCategoryCounter() const { return m_newCategoryCounter; }
    QLabel* errorLabel() const { return m_errorLabel; }
    QCheckBox* includeCheckBox() const { return m_includeCheckBox; }
    AnimatedPlusButton* toggleButton() const { return m_toggleButton; }
    QMap<QString, QLabel*> referenceThumbnails() const { return m_thumbnails; }
    // Decodes the reference pictures' thumbnails; busy while one is read.
    tl::background_picture_reader* referencePictureReader() const { return m_pictureReader; }
    bool isNewCategoryMode() const { return m_newCategoryMode; }
    // A drop-down's caption as its face shows it: whole when it fits, else
    // elided (a model name in the middle, where names that share their first
    // words keep the part that tells them apart).
    QString shownCaption(const tl::PromptChoiceCombo* combo) const;

public slots:
    void onCategoryTextChanged(const QString& text);
    void onPromptNameTextChanged(const QString& text);
    void onPromptTextChanged(const QString& text);
    void onPromptVariantChangedForRefPreview(int newIndex, int oldIndex);
    void onPromptVariantChangedForMetadata(int newIndex, int oldIndex);
    void onIncludeReferenceImagesCheckboxChanged(int state);
    void onOkClicked();

private:
    void setupUI();
    QLayout* setupCategorySection();
    void setupMetadataCombos(QGridLayout* grid);
    void paintChoiceCombo(QPainter& p, tl::PromptChoiceCombo* combo) const;
    void onNewCategoryTextChanged(const QString& text);
    void onToggleButtonClicked();
    void onReferenceThumbnailClicked(const QString& slot);
    void updateFieldValidation(const QString& field, bool valid);
    void validateFields();
    void updateMetadataEditorsFromActiveVariant();
    void applyMetadataEditorsToActiveVariant();
    void rebuildReferencePreviewStrip();
    void onReferencePictureRead(quint64 request, const QImage& picture);
    void updateReferencePreviewForActiveVariant();
    void updateReferencePreviewInteractionHints();
    void disconnectRefPreviewVariantLink();
    void setCounter(QLabel* counter, int length);
    void showCategory(const QString& category);
    void showModelName(const QString& name);

    QStringList m_categories;
    QString m_initialCategory;
    QString m_lastAutoName;
    bool m_newCategoryMode = false;
    bool m_includeAtStart = false;
    bool m_duplicateRequested = false;
    bool m_showDuplicateButton = true;
    QList<ModelOption> m_modelOptions;
    QList<AspectRatioOption> m_ratioOptions;
    QString m_currentModelId;
    QString m_currentModelLabel;
    int m_currentRatioW = 0;
    int m_currentRatioH = 0;
    QMap<QString, tl::SnippetPicture> m_pictures;
    QMap<QString, QLabel*> m_thumbnails;
    tl::background_picture_reader* m_pictureReader = nullptr;
    QHash<quint64, QString> m_pictureRequests; // request -> slot
    bool m_previewLinked = false;
    QMetaObject::Connection m_previewLink;
    bool m_hasCategory = false; // false while the category combo box shows its placeholder

    tl::PromptChoiceCombo* m_categoryCombo = nullptr;
    QLineEdit* m_newCategoryEdit = nullptr;
    AnimatedPlusButton* m_toggleButton = nullptr;
    QLabel* m_newCategoryCounter = nullptr;
    QCheckBox* m_includeCheckBox = nullptr;
    QWidget* m_previewStrip = nullptr;
    QHBoxLayout* m_previewLayout = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QLabel* m_nameCounter = nullptr;
    tl::PromptChoiceCombo* m_modelCombo = nullptr;
    tl::PromptChoiceCombo* m_ratioCombo = nullptr;
    tl::PromptBox* m_promptBox = nullptr;
    QLabel* m_errorLabel = nullptr;
};
