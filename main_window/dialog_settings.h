#pragma once

#include <QColor>
#include <QDialog>
#include <QSettings>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tl {
class button_dark;
class photoshop_api;
} // namespace tl

struct SettingsDialogParameters
{
    tl::photoshop_api* photoshop = nullptr;
    // Prompts in the history store when the dialog opens.
    int history_item_count = 0;
};

// The settings dialog: language, view background, history limit, metadata,
// thumbnail order, deletion, Photoshop and the offered AI models. Accepting
// validates, then writes every key in one fixed order.
class dialog_settings : public QDialog
{
    Q_OBJECT

public:
    dialog_settings(SettingsDialogParameters const& parameters, QWidget* parent);
    ~dialog_settings() override;

    void set_color(QColor const& c);
    QColor color() const { return chosen_color; }

    // The colour picker (start colour) -> chosen colour, invalid when
    // cancelled; empty hook: QColorDialog. Tests replace it.
    static std::function<QColor(QColor const&)>& colour_picker();
    // Sees every key accept writes, in order (tests).
    static std::function<void(QString const&, QVariant const&)>& write_observer();

    // The editors, for the window and for tests.
    QComboBox* language = nullptr;
    QLineEdit* history_limit = nullptr;
    QCheckBox* full_resolution = nullptr; // null without a Photoshop version selector
    QCheckBox* save_prompt = nullptr;
    QCheckBox* save_ai_model = nullptr;
    QComboBox* thumbnail_order = nullptr;
    QComboBox* file_deletion = nullptr;
    tl::button_dark* color_button = nullptr;
    QWidget* version_selector = nullptr;
    std::vector<std::pair<QString, QCheckBox*>> model_list;

signals:
    void settingsChanged();

public slots:
    void accept() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void pick_colour();
    void write(char const* key, QVariant const& value);

    QSettings settings;
    QColor chosen_color;
    int history_item_count = 0;
};
