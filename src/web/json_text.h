// Text handed to the page's script as a JSON string.
#pragma once

#include <string>

// Appends text as a quoted JSON string, control characters escaped.
void append_json_string(std::string* out, const std::string& text);
