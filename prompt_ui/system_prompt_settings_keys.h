#pragma once

// Settings keys of the system-prompt sets and the prompt assistant. The
// image keys say "prompts", the assistant keys "prompt": stored settings use
// these spellings.

namespace system_prompt_settings_keys {

inline constexpr char kSelectedIdImage[] = "image_system_prompts/selected_id";   // string, "" = none
inline constexpr char kItemsImage[] = "image_system_prompts/items";              // legacy list, migrated once
inline constexpr char kSelectedIdAssistant[] = "assistant_system_prompt/selected_id";
inline constexpr char kItemsAssistant[] = "assistant_system_prompt/items";

} // namespace system_prompt_settings_keys

namespace prompt_assistant_settings_keys {

// The text model last applied in the assistant; absent until the first Apply.
inline constexpr char kTextModelId[] = "prompt_assistant_text_model_id";

} // namespace prompt_assistant_settings_keys
