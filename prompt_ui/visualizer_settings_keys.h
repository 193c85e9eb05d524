#pragma once

// Settings keys of the Visual Inspiration panel, read and written by the panel
// itself.

namespace visualizer_settings_keys {

inline constexpr char kSubjectWeight[] = "visualizer_subject_weight"; // float 0..1
inline constexpr float kSubjectWeightDefault = 0.5f;
inline constexpr char kRandomness[] = "visualizer_randomness";        // float 0..1
inline constexpr float kRandomnessDefault = 0.18f;
inline constexpr char kLastCurrentId[] = "visualizer_last_current_id"; // string, ""
inline constexpr char kListImageId[] = "visualizer_list_image_id";     // string, "" (read only)
inline constexpr char kCategoryId[] = "visualizer_category_id";        // string, "" (read only)
inline constexpr char kLastOpenPath[] = "visualizer_last_open_path";   // folder, "": Documents, then home

} // namespace visualizer_settings_keys
