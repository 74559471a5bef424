#pragma once
// Writing a whole file so that a crash leaves the old content or the new, never half: a temp file
// beside it, flushed to disk, renamed over the old one, and the folder flushed.

#include <filesystem>
#include <string>

namespace cr {

// False, with the failed step and reason in `why`, when the file cannot be written.
bool WriteFileAtomically(const std::filesystem::path& file, const std::string& text, std::string& why);

}  // namespace cr
