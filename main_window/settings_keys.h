#pragma once

// Every settings key of the main window and its dialogs, with its default,
// declared once. Types are the QVariant types written and read.

#include "system_prompt_settings_keys.h"

#include <QColor>
#include <QPoint>
#include <QString>
#include <QStringList>

namespace vireo::settings {

struct key
{
    char const* name;
};

// Project folder and images.
inline constexpr key dir_save{"dir_save"};                               // string, ""
inline constexpr key settings_file_last_image{"settings_file_last_image"}; // string, ""
inline constexpr key image_loaded{"image_loaded"};                       // string, ""
inline constexpr key path_image_loaded{"path_image_loaded"};             // string, the Pictures folder
inline constexpr key settings_reopen{"settings_reopen"};                 // bool
inline constexpr bool settings_reopen_default = true;
inline constexpr key project_folder_previous{"project_folder_previous"}; // string list, empty

// Colour panel; the faders and toggles keep their own state when absent.
// "slider_constrast" keeps its spelling: stored files use it.
inline constexpr key slider_contrast{"slider_constrast"};
inline constexpr key slider_chroma{"slider_chroma"};
inline constexpr key slider_luminance{"slider_luminance"};
inline constexpr key cb_multiply_chroma{"cb_multiply_chroma"};
inline constexpr key cb_multiply_contrast{"cb_multiply_contrast"};
inline constexpr key cb_multiply_luminance{"cb_multiply_luminance"};

// View background.
inline constexpr key view_background_color_custom{"view_background_color_custom"};
inline const QColor view_background_color_custom_default(64, 64, 128);
inline constexpr key view_background_color{"view_background_color"};
inline const QColor view_background_color_default(32, 32, 32);

// Prompt side and header.
inline constexpr key last_manually_selected_category{"last_manually_selected_category"}; // string, ""
inline constexpr key gen_aspect_ratio{"gen_aspect_ratio"};               // QPoint, (0, 0) = none
inline constexpr key current_ai_model_id{"current_ai_model_id"};         // string, ""
inline constexpr key header_height{"header_height"};
inline constexpr int header_height_default = 95;
inline constexpr key ai_models_disabled{"ai_models_disabled"};           // string list, absent
inline constexpr key ai_model_ids_seen{"ai_model_ids_seen"};             // string list, empty
// The prompt editors' own keys, declared with the editors.
inline constexpr key prompt_assistant_text_model_id{prompt_assistant_settings_keys::kTextModelId};
inline constexpr key image_system_prompts_selected_id{system_prompt_settings_keys::kSelectedIdImage};
inline constexpr key image_system_prompts_items{system_prompt_settings_keys::kItemsImage};
inline constexpr key prompt_history_limit{"prompt_history_limit"};       // int, 10 to 10000
inline constexpr int prompt_history_limit_default = 200;

// Window.
inline constexpr key window_geometry{"window_geometry"};                 // byte array, absent: centred placement
inline constexpr key start_tour{"start_tour"};
inline constexpr bool start_tour_default = true;

// Settings dialog.
inline constexpr key d50_fallback_profile{"d50_fallback_profile"};
inline constexpr char const* d50_fallback_profile_default = "srgb";      // or "adobe"
inline constexpr key lang{"lang"};
inline constexpr key on_file_delete{"on_file_delete"};
inline constexpr char const* on_file_delete_default = "trash";           // or "permanently"
inline constexpr key thumbnail_sorting{"thumbnail_sorting"};
inline constexpr char const* thumbnail_sorting_default = "name";
inline constexpr key metadata_save_prompt{"metadata_save_prompt"};
inline constexpr bool metadata_save_prompt_default = true;
inline constexpr key metadata_save_ai_model{"metadata_save_ai_model"};
inline constexpr bool metadata_save_ai_model_default = true;
inline constexpr key photoshop_transfer_full_res{"photoshop_transfer_full_res"};
inline constexpr bool photoshop_transfer_full_res_default = true;
// "photoshop_version" is tl::photoshop_api::default_ps_version_key (bridges).
inline constexpr key settings_jpeg_quality{"settings_jpeg_quality"};
inline constexpr int settings_jpeg_quality_default = 85;
inline constexpr key watermark_corner{"watermark_corner"};
inline constexpr int watermark_corner_default = 1;                       // 0 top right … 3 top left

// The previous-folder list as loaded: each entry, or its folder when it is not
// an existing folder, absolute and clean; empty and repeated paths dropped.
QStringList clean_previous_folders(QStringList const& stored);

// A stored aspect ratio is used only when both sides are positive.
inline bool usable_aspect_ratio(QPoint ratio) { return ratio.x() > 0 && ratio.y() > 0; }

// The switched-off model ids, empty entries dropped.
QStringList disabled_model_ids(QStringList const& stored);

} // namespace vireo::settings
