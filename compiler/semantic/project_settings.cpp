/*
 * Descends one path component per turn without backtracking, so a failed match ends the search
 * with null.
 */
#include "semantic/project_settings.h"

const PROJECT_SETTINGS* find_setting(const PROJECT_SETTINGS* node, std::string_view path) {
  while (node) {
    size_t slash = path.find('/');
    std::string_view component = path.substr(0, slash);
    const PROJECT_SETTINGS* match = nullptr;
    for (const PROJECT_SETTINGS* child : node->children) {
      if (child->name == component) {
        match = child;
        break;
      }
    }
    node = match;
    // For "a/b" the first turn leaves "b"; the second finds no slash and stops here.
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return node;
}

// A setting found with an empty value yields that, not the fallback.
std::string setting_value(const PROJECT_SETTINGS* node, std::string_view path,
                          std::string_view fallback) {
  const PROJECT_SETTINGS* found = find_setting(node, path);
  return found ? found->value : std::string(fallback);
}
