#pragma once
// A linked GLSL program with cached uniform locations.

#include <string>
#include <unordered_map>

namespace cr::render {

class ShaderProgram {
 public:
  ShaderProgram() = default;
  // Compiles and links; std::runtime_error with the compiler's log and the program's name.
  ShaderProgram(const std::string& name, const char* vertexSource, const char* fragmentSource);
  ~ShaderProgram();
  ShaderProgram(ShaderProgram&& o) noexcept;
  ShaderProgram& operator=(ShaderProgram&& o) noexcept;
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  void Use() const;
  // -1 for a uniform the program does not use (setting it then does nothing).
  int Uniform(const char* name);
  unsigned id() const { return id_; }

 private:
  unsigned id_ = 0;
  std::unordered_map<std::string, int> uniforms_;
};

}  // namespace cr::render
